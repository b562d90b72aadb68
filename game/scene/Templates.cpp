// The play screen's templates: the cells, the shapes and the board panel, made through
// the widgets' setup structs and sized from the board's data; the praise words from their
// layout (play-effects.json); and the play screens, whose parts are layouts (the heads-up
// bar, the controls, the skills bar, Level mode's parts) put together here with their
// components. Depends on the art, the scene data and the game's components.
#include "game/scene/Templates.hpp"
#include "game/persist/profile/AccessOptions.hpp"
#include "game/shell/KeyboardPlay.hpp"

#include <cmath>
#include <limits>

#include "engine/res.hpp"
#include "engine/tween.hpp"
#include "game/core/Block.hpp"
#include "game/core/BlockShapeSpawner.hpp"
#include "game/core/GameBoardGenerator.hpp"
#include "game/core/GamePlay.hpp"
#include "game/persist/GamePlayUI.hpp"
#include "game/persist/profile/GlobalVariables.hpp"
#include "game/persist/Tutorial.hpp"
#include "game/progress/Slskill.hpp"
#include "game/rules/CellItems.hpp"
#include "game/rules/LevelMode.hpp"
#include "game/rules/PlayRules.hpp"
#include "game/rules/ScoreManager.hpp"
#include "game/rules/SoundCombo.hpp"
#include "game/rules/Timer.hpp"
#include "game/scene/GameOverScreens.hpp"
#include "game/scene/Hooks.hpp"
#include "game/scene/ItemArt.hpp"
#include "game/scene/Layouts.hpp"
#include "game/scene/LevelScreens.hpp"
#include "game/scene/Palette.hpp"
#include "game/scene/SceneData.hpp"
#include "game/scene/SkillArt.hpp"
#include "game/scene/SkillScreens.hpp"

using eng::Color;
using eng::Object;
using eng::Vec2;

namespace {
constexpr float kSquare = 50.f;        // a shape's square in the tray, before scaling
// Squares of 50 at this pitch leave a gap of 2.5, so at scale 2 a shape has squares of 100 with
// gaps of 5. The value is fixed here while the board's pitch comes from the scene data, so a
// change of cellSide or blockSpace there needs a matching change here, or lifted shapes no longer
// line up with the cells.
constexpr float kSquarePitch = 52.5f;  // lifted to scale 2 this matches the board's 105
}  // namespace

namespace {

Object* makeCell(Object* parent) {
    const auto& bc = SceneData::current().board;
    const float S = static_cast<float>(bc.cellSide);
    const float pitch = static_cast<float>(bc.cellSide + bc.blockSpace);
    Object* cell = ui::image(parent, {.name = "Block", .sprite = "UI/cell", .size = {S, S}});
    cell->layer = "block";
    cell->tag = "block";
    auto* col = cell->Add<eng::BoxCollider2D>();
    col->sizeFactor = 1.0f;
    auto* block = cell->Add<Block>();
    // The main image is the first child.
    Object* main = ui::image(cell, {.name = "Image", .size = {S, S}, .color = eng::kClear});
    Object* fuse = eng::Scene::current().Create("parSparkFire", main);
    itemart::BuildFuse(fuse, S);
    fuse->SetActive(false);
    // The clock overlay, over the main image.
    Object* overlay = ui::image(cell, {.name = "imgEndTime", .size = {S, S}});
    overlay->SetActive(false);
    block->_imgEndTime = overlay->Get<eng::Image>();
    Object* brk = ui::image(cell, {.name = "ImageBreak", .size = {S, S}});
    brk->SetActive(false);
    block->blockImageBreak = brk->Get<eng::Image>();
    // The bomb's counter sits on the bomb's body, below and left of the middle.
    block->txtCounter = ui::text(cell, {.name = "txtCounter",
                                        .fontSize = 46,
                                        .size = {S, S},
                                        .pos = {-S * 0.03f, -S * 0.07f},
                                        .outline = Color{0.05f, 0.02f, 0.1f, 0.9f}});
    block->txtCounter->object().SetActive(false);
    // The clock's seconds on a badge in the lower right corner.
    Object* clockLabel = ui::image(cell, {.name = "txtCounterclock",
                                          .sprite = "Items/badge",
                                          .size = {S * 0.5f, S * 0.5f},
                                          .pos = {S * 0.27f, -S * 0.27f}});
    auto* secs = clockLabel->Add<eng::Text>();  // drawn over the badge
    secs->fontSize = 30;
    secs->setColor({1, 0.93f, 0.6f, 1});
    block->txtCounterclock = secs;
    clockLabel->SetActive(false);
    auto* clock = cell->Add<SaveTime>();
    clock->_block = block;
    clock->timerTextViewGold = secs;
    clock->setEnabled(false);
    block->_saveTime = clock;
    // The six clear bursts, one per colour, are made when first shown.
    block->_parClearBlock.assign(6, nullptr);
    block->makeClearBurst = [S](Block& b, int k) {
        Object* burst = eng::Scene::current().Create("parClear" + std::to_string(k + 1), b.gameObject());
        burst->setSize({S, S});
        auto* fx = burst->Add<eng::ParticleEffect>();
        fx->color = Palette::kBurst[k];
        fx->count = 12;
        burst->SetActive(false);
        return burst;
    };
    Object* sparkle = eng::Scene::current().Create("parBlock", cell);
    auto* fx = sparkle->Add<eng::ParticleEffect>();
    fx->color = Palette::kSparkle;
    fx->count = 6;
    fx->size = 10;
    fx->speed = 260;
    block->_parBlock = fx;
    itemart::BuildBlastArea(*block, S, pitch);
    itemart::BuildRockets(*block, S, pitch);
    // The bomb skill's tap on a cell.
    auto* button = cell->Add<eng::Button>();
    button->interactable = false;
    button->AddListener([block] { rules::ClickBomb(*block); });
    block->_cellButton = button;
    auto* anim = cell->Add<eng::Animator>();
    anim->AddState("EmtyAnim", nullptr);
    // The bomb's warning: the bomb swells and the counter glows red, one beat a second
    // at speed 1.
    anim->AddState("WarningBomb", [](Object& o, float t) {
        float beat = 0.5f + 0.5f * std::sin(t * 6.2831853f);
        // With reduced motion only the counter's colour beats.
        if (o.childCount() > 0) o.child(0)->setLocalScale(AccessOptions::ReducedMotion() ? 1.f : 1.f + 0.1f * beat);
        if (Object* c = o.Find("txtCounter"))
            if (auto* txt = c->Get<eng::Text>()) txt->setColor({1, 1 - 0.7f * beat, 1 - 0.75f * beat, 1});
    });
    anim->Play("EmtyAnim");
    return cell;
}

Object* makeShape(Object* parent, const ShapeDef& d) {
    int maxR = 0, maxC = 0;
    for (auto [r, c] : d.cells) {
        maxR = std::max(maxR, r);
        maxC = std::max(maxC, c);
    }
    float w = (maxC + 1) * kSquarePitch, h = (maxR + 1) * kSquarePitch;
    // Its clear image is the shape's touch area.
    Object* root = ui::image(parent, {.name = "Shape-" + std::to_string(d.id),
                                      .size = {std::max(w + 60, 250.f), std::max(h + 60, 250.f)},
                                      .color = eng::kClear,
                                      .touch = true});
    auto* info = root->Add<ShapeInfo>();
    info->ShapeID = d.id;
    info->_checkStar = d.checkStar;
    info->_checknoCreateBlock = d.keepSprites;
    for (int k = 1; k <= 6; ++k) {
        info->_img.push_back(ui::sprite("Sprites/" + std::to_string(k)));
        info->_star.push_back(ui::sprite("Sprites/" + std::to_string(k) + "star"));
    }
    for (auto [r, c] : d.cells) {
        float x = (static_cast<float>(c) - maxC / 2.f) * kSquarePitch;
        float y = (maxR / 2.f - static_cast<float>(r)) * kSquarePitch;
        ui::image(root, {.name = "Block-" + std::to_string(r) + "-" + std::to_string(c),
                         .sprite = "Sprites/1",
                         .size = {kSquare, kSquare},
                         .pos = {x, y}});
    }
    return root;
}

// A tree of `kind` kept from one that went (eng::Scene::Keep), or a new one, kept in turn.
template <class Make>
Object* keptOrMade(const std::string& kind, Object* parent, const Make& make) {
    auto& scene = eng::Scene::current();
    if (Object* kept = scene.Reuse(kind, parent)) return kept;
    Object* made = make(parent);
    if (made) scene.Keep(made, kind);
    return made;
}

// A praise word, drawn from its layout (assets/screens/play-effects.json, one object per
// word): it pops in, rises and fades.
Object* makePraise(Object* parent, const std::string& word) {
    Object* root = layout::Build(layout::NodeOf(SceneData::Layout("PlayEffects"), word), parent);
    eng::Image* glow = &layout::ImageIn(root, "Glow");
    eng::Text* t = &layout::TextIn(root, "Text");
    const Color color = t->color();
    root->Add<SoundCombo>();
    // With reduced motion the word neither pops nor rises: it fades in and out in place.
    const bool still = AccessOptions::ReducedMotion();
    if (still) {
        t->setColor({color.r, color.g, color.b, 0});
        eng::DOFade(t, 1.f, 0.2f);
    } else {
        root->setLocalScale(0.3f);
        eng::DOScale(root, 1.f, 0.35f)->SetEase(eng::Ease::OutBack);
    }
    eng::DOFade(t, 0.f, 0.6f)->SetDelay(1.3f);
    eng::DOFade(glow, 0.f, 0.6f)->SetDelay(1.2f);
    if (!still) eng::DOLocalMove(t->gameObject(), {0, 60}, 1.9f)->SetEase(eng::Ease::OutSine);
    return root;
}

// Keeps a label on the profile's star count; stars are added when a collected one lands.
struct StarCount : eng::Component {
    StarCount() : eng::Component(true) {}
    eng::Ref<eng::Text> label;
    int shown = -1;
    void Update() override {
        GlobalVariables* gv = GlobalVariables::_globalVariables;
        if (!gv || !label || gv->_Star == shown) return;
        shown = gv->_Star;
        label->setText(std::to_string(shown));
    }
    // The count changes only inside a frame that did something, and the idle check
    // follows each frame: a changed count is seen at once.
    double idleFor() const override {
        GlobalVariables* gv = GlobalVariables::_globalVariables;
        return gv && label && gv->_Star != shown ? 0 : std::numeric_limits<double>::infinity();
    }
};

// Time mode's countdown in the heads-up bar: the time bar under the score, and at the
// right the clock with the seconds (live, or still while paused and after time is up),
// which pulse red, faster and faster, in the last 15 seconds.
Object* makeTimeBar(Object* hud) {
    layout::Build(SceneData::Layout("PlayTimeBar").objects, hud);
    Object* bar = hud->Find("TimeBar");
    auto* fill = bar->Find("sldTimeFill")->Get<eng::Image>();
    fill->fillMethod = eng::Image::Fill::Horizontal;
    auto* timer = bar->Add<Timer>();
    timer->imageProgress = fill;

    Object* display = hud->Find("TimeDisplay");
    auto* live = &layout::TextIn(display, "txtTime");
    auto* still = &layout::TextIn(display, "txtTimeGameover");
    auto* shown = display->Add<SaveTimeMode>();
    shown->timerTextViewGold = live;
    shown->timerTextViewGoldGameover = still;
    shown->owner = timer;
    timer->_savetimeMode = shown;
    auto* anim = display->Add<eng::Animator>();
    eng::Ref<eng::Text> liveRef(live), stillRef(still);
    anim->AddState("EmtyAnim", [liveRef, stillRef](Object& o, float) {
        o.setLocalScale(1.f);
        if (liveRef) liveRef->setColor({1, 1, 1, 1});
        if (stillRef) stillRef->setColor({1, 1, 1, 1});
    });
    // One beat a second at speed 1: the seconds swell and flush red.
    anim->AddState("WarningTime", [liveRef, stillRef](Object& o, float t) {
        float beat = std::sin(t * 3.14159265f);
        beat *= beat;
        o.setLocalScale(AccessOptions::ReducedMotion() ? 1.f : 1.f + 0.18f * beat);  // else only the colour beats
        const Color red{1, 0.35f + 0.4f * (1 - beat), 0.3f + 0.4f * (1 - beat), 1};
        if (liveRef) liveRef->setColor(red);
        if (stillRef) stillRef->setColor(red);
    });
    anim->Play("EmtyAnim");
    shown->timerWarningAnimator = anim;
    return bar;
}

Object* makePlayScreen(Object* parent) {
    const auto& data = SceneData::current();
    GameMode mode = GameController::gameMode;
    Object* screen = eng::Scene::current().Create(mode == GameMode::CLASSIC ? "GamePlay" : "GamePlay8", parent);
    screen->setSize({eng::kCanvasWidth, eng::kCanvasHeight});
    screen->tag = "gameplay";
    LevelMode* lv = mode == GameMode::CLASSIC ? AddLevelMode(screen) : nullptr;
    // The places of the screen's parts (assets/screens/play-screen.json), each made where
    // the parts it holds are set up, so that the drawing order is the order below.
    const layout::Screen& places = SceneData::Layout("PlayScreen");
    auto place = [&places](const char* name, Object* parent) {
        return layout::Build(layout::NodeOf(places, name), parent);
    };

    // Heads-up: score in the middle, best score or level at the sides.
    Object* hud = place("HUD", screen);
    auto* sm = hud->Add<ScoreManager>();
    // Its labels are a layout with both modes' captions; the one this mode does not show
    // goes.
    layout::Build(SceneData::Layout("PlayHUD").objects, hud);
    sm->txtScore = &layout::TextIn(hud, "txtScore");
    Object* bestIcon = hud->Find("BestIcon");
    sm->highScore = &layout::TextIn(hud, "highScore");
    sm->txtlevel = &layout::TextIn(hud, "txtlevel");
    sm->_txtdkLevlv = &layout::TextIn(hud, "txtTarget");
    Object* unused = &layout::TextIn(hud, mode == GameMode::CLASSIC ? "BestCaption" : "LevelCaption").object();
    unused->SetActive(false);
    eng::Scene::current().Destroy(unused);
    if (mode == GameMode::CLASSIC) {
        sm->highScore->object().SetActive(false);
        bestIcon->SetActive(false);
    } else {
        sm->txtlevel->object().SetActive(false);
    }
    // The player's stars: where a collected star flies to, with the count beside it.
    Object* starCounter = hud->Find("StarCounter");
    auto* starText = &layout::TextIn(hud, "txtStar");
    starText->object().Add<StarCount>()->label = starText;

    // The play controller and the board generator share one object; the tray sits
    // below it so that touches on the shapes reach the controller.
    Object* board = place("Board", screen);
    auto* gen = board->Add<GameBoardGenerator>();
    auto* gp = board->Add<GamePlay>();
    board->Add<KeyboardPlay>();
    gen->TotalRows = data.board.rows;
    gen->TotalColumns = data.board.columns;
    gen->blockSpace = data.board.blockSpace;
    gen->BoardContent = place("BoardContent", board);
    gp->MaxAllowedRescuePerGame = data.board.maxAllowedRescuePerGame;
    gp->_checkViewAds = data.board.checkViewAds;
    gp->_checkSLDlassic = true;  // the level bar is Level mode's, below
    gp->effectsLayer = mainScene().boardEffects;
    gp->starCounter = starCounter;
    // The prepared boards of the modes' first games.
    auto* tut = board->Add<Tutorial>();
    const TutorialBoards& tb = data.tutorial;
    tut->nameTutlevelmode = tb.nameTutlevelmode;
    tut->BlockIdTutLevelMode = tb.BlockIdTutLevelMode;
    tut->nameTutTime = tb.nameTutTime;
    tut->nameTutTime2 = tb.nameTutTime2;
    tut->BlockIdTutTime = tb.BlockIdTutTime;
    tut->nameTutBomb = tb.nameTutBomb;
    tut->BlockIdTutBomd = tb.BlockIdTutBomd;

    Object* tray = place("Tray", board);
    auto* sp = tray->Add<BlockShapeSpawner>();
    sp->shapeBlockList = &SceneData::current().catalogue;
    sp->ActiveShapeBlockModule = sp->shapeBlockList;
    for (const char* c : {"ShapeContainer-0", "ShapeContainer-1", "ShapeContainer-2"})
        sp->ShapeContainers.push_back(place(c, tray));

    // The floating "+N".
    Object* plus = eng::Scene::current().Create("ScoreAnim", mainScene().boardEffects);
    plus->setSize({300, 100});
    sm->txtAnimatedText = ui::text(
        plus,
        {.name = "txtAnimatedText", .fontSize = 64, .size = {300, 100}, .pos = {0, 90}, .color = Palette::kPlusText});
    sm->scoreAnimator = plus;
    plus->SetActive(false);
    // The "+N" belongs to this play screen: it goes when the screen goes.
    struct Owned : eng::Component {
        eng::Ref<Object> other;
        void OnDestroy() override {
            if (other) eng::Scene::current().Destroy(other.get());
        }
    };
    screen->Add<Owned>()->other = plus;

    // The interface controller: banner, revive offer, pause and quit, layout anchors.
    GamePlayUI* gui = AddGamePlayUI(screen, hud);
    Object* bottom = place("Bottom", screen);  // the skills bar's place
    gui->_BlockShapePanel = tray;
    gui->_Bottom = bottom;
    gui->_levelgo = &sm->txtlevel->object();
    if (mode == GameMode::TIMED || mode == GameMode::CHALLENGE) {
        Object* bar = makeTimeBar(hud);
        gp->timeSlider = bar;
        gui->_sldTime = bar;
        gui->_IconTime = hud->Find("TimeDisplay/IconTime");
    }
    gui->_pos = place("pos", screen);
    gui->_posBottom = place("posBottom", screen);
    gui->_posBottomSkill = place("posBottomSkill", screen);
    if (lv) BuildLevelParts(screen, *lv, *gp, *gui);
    Slskill* skills = BuildSkillsBar(screen, bottom, *gp, *gui, starCounter, starText);
    // The day's game is played without skills: every player has the same chances.
    if (GameController::daily) bottom->SetActive(false);
    // The board's feedback is drawn over the board, the tray and the skills bar and under
    // every popup of the screen: just before the first of them.
    Object* first = nullptr;
    auto earlier = [&first, screen](Object* o) {
        if (o && o->parent() == screen && (!first || o->siblingIndex() < first->siblingIndex())) first = o;
    };
    if (lv)
        for (Object* o : {lv->_levelUpgo.get(), lv->_levelCheckPoint.get(), lv->_levelComplate.get()}) earlier(o);
    if (skills)
        for (Object* o : {skills->_poupIcrea.get(), skills->_poupIcreaFirst.get(), skills->_poupNotUnLockSkll.get(),
                          skills->_popupNhanSkill.get()})
            earlier(o);
    earlier(gui->_poupRive);
    gp->screenEffects = PlaceBoardEffects(screen, first);
    return screen;
}

}  // namespace

void RegisterTemplates() {
    RegisterItemArt();
    RegisterSkillArt();
    RegisterSkillTemplates();
    // Every game's board has 64 cells and every tray three shapes, each kind built alike:
    // a cell or shape that goes is kept for the next one, which takes it back as it was
    // first built.
    eng::res::RegisterTemplate("Prefabs/Block",
                               [](Object* parent) { return keptOrMade("Prefabs/Block", parent, makeCell); });
    eng::res::RegisterTemplate("Prefabs/BoardPanel", [](Object* parent) {
        const auto& bc = SceneData::current().board;
        float side = (bc.columns * (bc.cellSide + bc.blockSpace) + 70) / 0.87f;
        float tall = (bc.rows * (bc.cellSide + bc.blockSpace) + 70) / 0.87f;
        return ui::image(parent, {.name = "BoardPanel", .sprite = "UI/board", .size = {side, tall}, .radius = 40});
    });
    for (const auto& d : SceneData::current().shapes) {
        ShapeDef def = d;
        const std::string kind = "Prefabs/Shapes/" + std::to_string(d.id);
        eng::res::RegisterTemplate(kind, [def, kind](Object* p) {
            return keptOrMade(kind, p, [&def](Object* parent) { return makeShape(parent, def); });
        });
    }
    for (const char* word : {"Nice", "Awesome", "Amazing", "Fantastic"})
        eng::res::RegisterTemplate(std::string("Prefabs/UIScreens/") + word,
                                   [word](Object* p) { return makePraise(p, word); });
    eng::res::RegisterTemplate("Prefabs/StarFly", [](Object* p) {
        return ui::image(p, {.name = "StarFly", .sprite = "UI/star", .size = {80, 80}, .color = Palette::kStarFly});
    });
    // The time token of a collected clock: the clock's face on a glow.
    eng::res::RegisterTemplate("Prefabs/TimeFly", [](Object* p) {
        Object* o =
            ui::image(p, {.name = "TimeFly", .sprite = "UI/glow", .size = {120, 120}, .color = {1, 0.8f, 0.3f, 0.7f}});
        ui::image(o, {.name = "Clock", .sprite = "Sprites/Layer 113", .size = {90, 90}});
        return o;
    });
    eng::res::RegisterTemplate("Prefabs/UIScreens/GamePlay", makePlayScreen);
    eng::res::RegisterTemplate("Prefabs/UIScreens/GamePlay8", makePlayScreen);
    RegisterGameOverTemplates();
    WireHooks();
}

// The revive offer is looked at first and the "GameOver" screen after it. activeInHierarchy also
// turns down a popup whose parent is hidden. Null means that neither is showing, which includes
// the time before any play screen exists.
eng::Object* outOfMovesPopup() {
    GamePlayUI* ui = GamePlayUI::_gameplayui;
    if (ui && ui->_poupRive && ui->_poupRive->activeInHierarchy()) return ui->_poupRive;
    eng::Object* over = eng::Scene::current().Find("GameOver");
    return over && over->activeInHierarchy() ? over : nullptr;
}
