// The quest screen, drawn in code.
#include "game/scene/QuestScreens.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/paint.hpp"
#include "engine/res.hpp"
#include "game/progress/QuestUI.hpp"
#include "game/progress/TimeQuest.hpp"
#include "game/scene/Palette.hpp"
#include "game/scene/SceneData.hpp"
#include "game/scene/Templates.hpp"
#include "game/shell/audio/AudioManager.hpp"
#include "game/shell/stack/PopupAnimation.hpp"

using eng::Color;
using eng::Object;
using eng::Vec2;

namespace {
using namespace eng::paint;

// The quest screen's own colours.
constexpr Color kQuestGreen = rgb(0x43C552);
constexpr Color kQuestDone = rgb(0x2FA84A);
constexpr Color kTimerText = rgb(0x8CF5A0);
constexpr Color kBarTrack{0.08f, 0.07f, 0.2f, 0.9f};
constexpr Color kBarFill = rgb(0xFFC21A);
constexpr Color kHolder{0.08f, 0.07f, 0.2f, 0.6f};
constexpr Color kGrayTint{0.5f, 0.5f, 0.5f, 1};
constexpr float kShadeAlpha = Palette::kShade.a;
const Vec2 kCanvas{eng::kCanvasWidth, eng::kCanvasHeight};

// ------------------------------------------------------------------ art --------------

void shadowed(Canvas& cv, const std::function<float(Vec2)>& shape, Color c) {
    cv.soft([&](Vec2 p) { return shape(p - Vec2{0, 3}); }, Color{0, 0, 0, 0.35f}, 3);
    cv.paint(shape, c);
}

// A white tick on a green disc with a light rim.
void drawCheck(Canvas& cv) {
    const Vec2 c{64, 64};
    cv.soft([&](Vec2 p) { return sdCircle(p, c + Vec2{0, 3}, 56); }, Color{0, 0, 0, 0.35f}, 3);
    cv.paint([&](Vec2 p) { return sdCircle(p, c, 56); }, darken(kQuestDone, 0.25f));
    cv.paint([&](Vec2 p) { return sdCircle(p, c, 50); },
             [&](Vec2 p) { return mixc(lighten(kQuestGreen, 0.3f), kQuestDone, clamp01((p.y - 14) / 100.f)); });
    shadowed(
        cv,
        [](Vec2 p) {
            return std::min(sdSegment(p, {36, 66}, {56, 86}), sdSegment(p, {56, 86}, {94, 42})) - 9;
        },
        Color{1, 1, 1, 1});
}

// A video: a rounded screen with a play triangle.
void drawVideo(Canvas& cv) {
    shadowed(
        cv,
        [](Vec2 p) {
            float screen = sdBox(p, {64, 64}, {48, 36}, 12);
            float play = sdPolygon(p, {{52, 44}, {86, 64}, {52, 84}}) - 2;
            return std::max(screen, -play);
        },
        Color{1, 1, 1, 1});
}

// The quest list's sign: a rolled scroll with two lines of writing and a star seal.
void drawScroll(Canvas& cv) {
    auto sheet = [](Vec2 p) { return sdBox(p, {64, 64}, {36, 44}, 6); };
    auto rolls = [](Vec2 p) { return std::min(sdBox(p, {64, 22}, {46, 9}, 9), sdBox(p, {64, 106}, {46, 9}, 9)); };
    cv.soft([&](Vec2 p) { return std::min(sheet(p - Vec2{0, 3}), rolls(p - Vec2{0, 3})); }, Color{0, 0, 0, 0.35f}, 3);
    cv.paint(sheet, [](Vec2 p) { return mixc(rgb(0xFFF3D1), rgb(0xF2D291), clamp01((p.y - 20) / 90)); });
    cv.paint(rolls, [](Vec2 p) { return mixc(rgb(0xE9B868), rgb(0xB9802F), clamp01(std::fabs(p.y - 64) / 50)); });
    for (float y : {50.f, 66.f}) cv.paint([y](Vec2 p) { return sdSegment(p, {44, y}, {84, y}) - 3; }, rgb(0xB58A4A));
    const auto star = starPoints({64, 86}, 13, 6, 5, -90);
    cv.paint([&](Vec2 p) { return sdPolygon(p, star); }, rgb(0xE8473F));
}

// An hourglass: two glass bulbs in a gold frame, sand in the lower one.
void drawHourglass(Canvas& cv) {
    auto glass = [](Vec2 p) {
        return std::min(sdPolygon(p, {{38, 28}, {90, 28}, {68, 64}, {60, 64}}),
                        sdPolygon(p, {{60, 64}, {68, 64}, {90, 100}, {38, 100}})) -
               3;
    };
    cv.paint(glass, Color{0.85f, 0.95f, 1, 0.9f});
    cv.paint([](Vec2 p) { return sdPolygon(p, {{50, 100}, {78, 100}, {64, 80}}); }, rgb(0xFFC21A));
    cv.paint([](Vec2 p) { return sdPolygon(p, {{48, 34}, {80, 34}, {64, 52}}); }, rgb(0xFFC21A));
    for (float y : {22.f, 106.f})
        shadowed(
            cv,
            [y](Vec2 p) {
                return sdBox(p, {64, y}, {34, 6}, 4);
            },
            rgb(0xFFB21C));
}

void registerQuestArt() {
    static const std::vector<std::pair<std::string, eng::SpritePtr>> art = PaintSprites({
        {"Quest/check", 128, 128, drawCheck},
        {"Quest/video", 128, 128, drawVideo},
        {"Quest/scroll", 128, 128, drawScroll},
        {"Quest/hourglass", 128, 128, drawHourglass},
    });
    for (auto& [path, s] : art) eng::res::RegisterSprite(path, s);
}

// ------------------------------------------------------------------ pieces -----------

// The dark layer of the shown popup fades in each time it is shown.
struct QuestFade : eng::Component {
    eng::Ref<eng::Animator> fade;
    void OnEnable() override { popupfx::Play(fade, "FadeIn", true); }
};

template <class V>
eng::Text* leftText(Object* parent, const std::string& name, const V& value, int size, float left, float y, float width,
                    Color c) {
    auto* t = ui::text(parent, name, value, size, {width, static_cast<float>(size) + 20}, {left + width / 2, y}, c);
    t->align = eng::Text::Align::Left;
    return t;
}

// The picture of a catalogue entry's shape: its squares centred in a box of `box` units.
BlockQuest* shapePicture(Object* parent, const std::string& name, int position, float box, int colour) {
    Object* holder = eng::Scene::current().Create(name, parent);
    holder->setSize({box, box});
    auto* bq = holder->Add<BlockQuest>();
    const auto& shapes = SceneData::current().shapes;
    if (position >= static_cast<int>(shapes.size())) return bq;
    const auto& cells = shapes[static_cast<size_t>(position)].cells;
    int rows = 1, cols = 1;
    for (auto [r, c] : cells) {
        rows = std::max(rows, r + 1);
        cols = std::max(cols, c + 1);
    }
    const float pitch = std::min(box / 3.f, box / static_cast<float>(std::max(rows, cols)));
    const float side = pitch * 0.94f;
    const std::string sprite = "Sprites/" + std::to_string(colour);
    for (auto [r, c] : cells) {
        Vec2 at{(static_cast<float>(c) - (cols - 1) / 2.f) * pitch, ((rows - 1) / 2.f - static_cast<float>(r)) * pitch};
        Object* sq = ui::image(holder, "Square", sprite, {side, side}, at);
        sq->Get<eng::Image>()->raycastTarget = false;
        bq->_blockQ.emplace_back(sq->Get<eng::Image>());
    }
    bq->Tint(kGrayTint);
    return bq;
}

Object* roundClose(Object* parent, const std::string& name, Vec2 pos) {
    Object* o = ui::image(parent, name, "UI/circle", {150, 150}, pos, Palette::kPink);
    o->Get<eng::Image>()->raycastTarget = true;
    o->Get<eng::Image>()->cornerRadius = 75;
    ui::text(o, "Glyph", "\u2715", 76, {150, 150}, {0, 4});
    o->setLocalScale(0.72f);
    return o;
}

// The success popup: a glow, the eight reward pictures (one shown), the quest's title.
Object* makeSuccess(Object* parent, QuestUI* q) {
    Object* s = eng::Scene::current().Create("PopupQuestSucess", parent);
    s->setSize(kCanvas);
    Object* sh = ui::image(s, "PopupQuestSucess-Shade", "", kCanvas, {0, 0}, Color{0.02f, 0.02f, 0.08f, 0.55f});
    sh->Get<eng::Image>()->raycastTarget = true;
    Object* p = ui::image(s, "PopupQuestSucess-Panel", "UI/panel", {820, 820}, {0, 40}, eng::kWhite);
    p->Get<eng::Image>()->cornerRadius = 48;
    p->Get<eng::Image>()->raycastTarget = true;
    auto* qs = s->Add<QuestSucess>();
    qs->_anim = popupfx::AddPanelAnimator(p);
    ui::text(p, "QuestSucessCaption", ui::tr("quest.success.title"), 62, {740, 90}, {0, 300}, Palette::kGold);
    ui::image(p, "QuestSucessGlow", "UI/glow", {420, 420}, {0, 40}, Color{1, 0.85f, 0.35f, 0.6f});
    for (int k = 1; k <= 8; ++k) {
        BlockQuest* b = shapePicture(p, "QuestSucessShape" + std::to_string(k), 18 + k, 230, (k - 1) % 6 + 1);
        b->Tint(eng::kWhite);
        b->gameObject()->setLocalPosition({0, 40});
        b->gameObject()->SetActive(false);
        qs->_questSucess.emplace_back(b->gameObject());
    }
    qs->_txtQuestSucess = ui::text(p, "QuestSucessTitle", "", 56, {740, 80}, {0, -170}, eng::kWhite);
    ui::button(p, "BtnQuestSucessOk", ui::tr("quest.success.ok"), {420, 130}, {0, -300}, Palette::kGreen)
        ->AddListener([qs] {
            PlayClick();
            qs->ClosePoupQuestSucess();
        });
    s->SetActive(false);
    q->_ShowpoupQuestSucess = s;
    return s;
}

}  // namespace

void RegisterQuestArt() { registerQuestArt(); }

Object* BuildQuestPopup(Object* layer) {
    registerQuestArt();
    auto& sc = eng::Scene::current();
    Object* s = sc.Create("PopupQuest", layer);
    s->SetActive(false);
    s->setSize(kCanvas);
    Object* sh = ui::image(s, "PopupQuest-Shade", "", kCanvas, {0, 0}, Palette::kShade);
    sh->Get<eng::Image>()->raycastTarget = true;
    s->Add<QuestFade>()->fade = popupfx::AddFadeAnimator(sh, kShadeAlpha);
    const Vec2 panelSize{1000, 1760};
    Object* p = ui::image(s, "PopupQuest-Panel", "UI/panel", panelSize, {0, 20},
                          ui::sprite("UI/panel") ? eng::kWhite : Palette::kPanel);
    p->Get<eng::Image>()->cornerRadius = 48;
    p->Get<eng::Image>()->raycastTarget = true;
    auto* anim = popupfx::AddPanelAnimator(p);
    ui::image(p, "QuestTitleIcon", "Quest/scroll", {110, 110}, {-250, 780});
    auto* title = ui::text(p, "Title", ui::tr("quest.title"), 84, {500, 120}, {20, 780}, Palette::kGold);
    title->outline = Palette::kTitleOutline;

    auto* q = s->Add<QuestUI>();
    q->_AnimQuest = anim;
    eng::Object* close = roundClose(p, "BtnQuestClose", {420, 790});
    close->Add<eng::Button>()->AddListener([q] {
        PlayClick();
        q->CloseQuest();
    });

    TimeQuest* tq = TimeQuest::_instance;
    for (int k = 1; k <= 8; ++k) {
        const std::string n = std::to_string(k);
        const float y = 600 - static_cast<float>(k - 1) * 178;
        Object* row = ui::image(p, "QuestRow" + n, "", {900, 164}, {0, y}, Palette::kRowPlate);
        row->Get<eng::Image>()->cornerRadius = 30;
        row->Get<eng::Image>()->raycastTarget = false;

        Object* holder = ui::image(row, "QuestHolder" + n, "", {140, 140}, {-364, 0}, kHolder);
        holder->Get<eng::Image>()->cornerRadius = 24;
        holder->Get<eng::Image>()->raycastTarget = false;
        BlockQuest* pic = shapePicture(holder, "QuestShape" + n, 18 + k, 120, (k - 1) % 6 + 1);

        const QuestText& text = QuestTexts(k);
        leftText(row, "QuestTitle" + n, ui::tr(text.title), 46, -272, 40, 440, Palette::kGold);
        leftText(row, "QuestTask" + n, ui::tr(text.task, text.taskArgs), 34, -272, -6, 480, Palette::kBodyText);

        // The status line: the counter, the progress bar or the timer.
        if (k >= 3 && k <= 5) {
            eng::Text* count = leftText(row, "QuestCount" + n, "0", 34, -272, -50, 46, Palette::kGold);
            leftText(row, "QuestGoal" + n, k == 3 ? "/ 3" : "/ 5", 34, -232, -50, 90, Palette::kCaption);
            q->_txtQ[static_cast<size_t>(k)] = count;
        }
        if (k == 7 || k == 8) {
            Object* track = ui::image(row, "QuestBar" + n, "UI/white", {270, 24}, {-137, -50}, kBarTrack);
            track->Get<eng::Image>()->cornerRadius = 12;
            track->Get<eng::Image>()->raycastTarget = false;
            Object* fillObj = ui::image(track, "QuestBarFill" + n, "UI/white", {262, 16}, {0, 0}, kBarFill);
            auto* fill = fillObj->Get<eng::Image>();
            fill->fillMethod = eng::Image::Fill::Horizontal;
            fill->setFillAmount(0);
            fill->raycastTarget = false;
            eng::Text* count = leftText(row, "QuestCount" + n, "0", 30, 0, -50, 100, Palette::kGold);
            count->align = eng::Text::Align::Right;
            leftText(row, "QuestGoal" + n, k == 7 ? "/ 10000" : "/ 15000", 30, 108, -50, 130, Palette::kCaption);
            q->_txtQ[static_cast<size_t>(k)] = count;
            if (k == 7) q->imageProgressQ7 = fill;
            else q->imageProgressQ8 = fill;
        }
        eng::Text* timer = nullptr;
        if (k <= 5) {
            // The label, with its hourglass, is shown while the reward runs.
            const float left = k <= 2 ? -222 : -60;
            timer = leftText(row, "TimeQuest" + n, "", 36, left, -50, 220, kTimerText);
            ui::image(timer->gameObject(), "QuestHourglass" + n, "Quest/hourglass", {44, 44}, {-110 - 30, 0});
            timer->gameObject()->SetActive(false);
        }

        // The done mark, and for the video quests the watch button in its place.
        Object* done = ui::image(row, "QuestDone" + n, "Quest/check", {112, 112}, {350, 0});
        done->Get<eng::Image>()->raycastTarget = false;
        done->SetActive(false);
        Object* watch = nullptr;
        if (k <= 5) {
            auto* b = ui::button(row, "BtnQuestVideo" + n, ui::tr("quest.watch"), {214, 100}, {330, 0}, kQuestGreen);
            if (Object* l = b->gameObject()->Find("Label")) {
                l->setLocalPosition({30, 0});
                l->Get<eng::Text>()->fontSize = 34;
            }
            ui::image(b->gameObject(), "Icon", "Quest/video", {58, 58}, {-66, 0});
            watch = b->gameObject();
            b->AddListener([q, k] {
                switch (k) {
                    case 1: q->ShowVideoQ1(); break;
                    case 2: q->ShowVideoQ2(); break;
                    case 3: q->ShowVideoQ3(); break;
                    case 4: q->ShowVideoQ4(); break;
                    default: q->ShowVideoQ5(); break;
                }
            });
        }
        const auto at = static_cast<size_t>(k);
        q->_imgDoneLeft[at] = done;
        q->blockQuest[at] = pic;
        if (k <= 5) {
            q->_watchVideo[at] = watch;
            q->_txttimeQuest[at] = timer;
        }
    }
    if (tq) {
        for (int k = 1; k <= 5; ++k)
            tq->_txttimeQuest[static_cast<size_t>(k)] = q->_txttimeQuest[static_cast<size_t>(k)];
    }
    makeSuccess(s, q);
    return s;
}
