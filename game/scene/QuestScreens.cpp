// The quest screen and its success popup: their layouts are assets/screens/quest-popup.json
// and quest-success.json; the code adds the reward shapes, drawn from the catalogue, and
// the listeners.
#include "game/scene/QuestScreens.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/paint.hpp"
#include "engine/res.hpp"
#include "game/progress/QuestUI.hpp"
#include "game/progress/TimeQuest.hpp"
#include "game/scene/Layouts.hpp"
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
constexpr Color kGrayTint{0.5f, 0.5f, 0.5f, 1};
constexpr float kShadeAlpha = Palette::kShade.a;
const Vec2 kCanvas{eng::kCanvasWidth, eng::kCanvasHeight};

// ------------------------------------------------------------------ art --------------

void shadowed(Canvas& cv, const std::function<float(Vec2)>& shape, Color c) {
    // The shadow is the same shape moved 3 units down (y grows downward in these pictures). It has
    // to be laid before the shape, which then covers all but its edge.
    cv.soft([&](Vec2 p) { return shape(p - Vec2{0, 3}); }, Color{0, 0, 0, 0.35f}, 3);
    cv.paint(shape, c);
}

// A white tick on a green disc with a light rim.
void drawCheck(Canvas& cv) {
    const Vec2 c{64, 64};
    cv.soft([&](Vec2 p) { return sdCircle(p, c + Vec2{0, 3}, 56); }, Color{0, 0, 0, 0.35f}, 3);
    cv.paint([&](Vec2 p) { return sdCircle(p, c, 56); }, darken(kQuestDone, 0.25f));
    // The disc of radius 50 spans y 14 to 114, so the blend runs from the light green at its top
    // edge (0) to the dark green at its bottom edge (1).
    cv.paint([&](Vec2 p) { return sdCircle(p, c, 50); },
             [&](Vec2 p) { return mixc(lighten(kQuestGreen, 0.3f), kQuestDone, clamp01((p.y - 14) / 100.f)); });
    shadowed(
        cv,
        [](Vec2 p) {
            // The smaller of two segment distances joins both strokes at their shared point (56,
            // 86). Taking off 9 turns the thin line into a stroke 18 wide with round ends.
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
            // Taking the larger of the screen and the negated triangle cuts the triangle out of
            // the screen, so whatever lies behind the icon shows through it. The 2 taken off above
            // makes the hole slightly larger and rounds its corners.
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
    // The blend follows the distance from the middle line y = 64, so both rolls darken outward
    // alike: about 0.66 at their inner edges (y 31 and 97) and 1 at their outer ones.
    cv.paint(rolls, [](Vec2 p) { return mixc(rgb(0xE9B868), rgb(0xB9802F), clamp01(std::fabs(p.y - 64) / 50)); });
    for (float y : {50.f, 66.f}) cv.paint([y](Vec2 p) { return sdSegment(p, {44, y}, {84, y}) - 3; }, rgb(0xB58A4A));
    const auto star = starPoints({64, 86}, 13, 6, 5, -90);
    cv.paint([&](Vec2 p) { return sdPolygon(p, star); }, rgb(0xE8473F));
}

// An hourglass: two glass bulbs in a gold frame, sand in the lower one.
void drawHourglass(Canvas& cv) {
    // The two bulbs share the short edge from x 60 to 68 at y 64, which forms the neck. Taking off
    // 3 widens the whole outline and rounds it.
    auto glass = [](Vec2 p) {
        return std::min(sdPolygon(p, {{38, 28}, {90, 28}, {68, 64}, {60, 64}}),
                        sdPolygon(p, {{60, 64}, {68, 64}, {90, 100}, {38, 100}})) -
               3;
    };
    cv.paint(glass, Color{0.85f, 0.95f, 1, 0.9f});
    cv.paint([](Vec2 p) { return sdPolygon(p, {{50, 100}, {78, 100}, {64, 80}}); }, rgb(0xFFC21A));
    // Some sand is left in the upper bulb too, as a triangle pointing down at the neck.
    cv.paint([](Vec2 p) { return sdPolygon(p, {{48, 34}, {80, 34}, {64, 52}}); }, rgb(0xFFC21A));
    // The caps come last because the widened glass reaches y 25 and 103, and they hide those ends.
    for (float y : {22.f, 106.f})
        shadowed(
            cv,
            [y](Vec2 p) {
                return sdBox(p, {64, y}, {34, 6}, 4);
            },
            rgb(0xFFB21C));
}

void registerQuestArt() {
    RegisterDeferred({
        {"Quest/check", 128, 128, drawCheck},
        {"Quest/video", 128, 128, drawVideo},
        {"Quest/scroll", 128, 128, drawScroll},
        {"Quest/hourglass", 128, 128, drawHourglass},
    });
}

// ------------------------------------------------------------------ pieces -----------

// The dark layer of the shown popup fades in each time it is shown.
struct QuestFade : eng::Component {
    eng::Ref<eng::Animator> fade;
    void OnEnable() override { popupfx::Play(fade, "FadeIn", true); }
};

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
        Object* sq = ui::image(holder, {.name = "Square", .sprite = sprite, .size = {side, side}, .pos = at});
        bq->_blockQ.emplace_back(sq->Get<eng::Image>());
    }
    bq->Tint(kGrayTint);
    return bq;
}

// The success popup: a glow, the eight reward pictures (one shown), the quest's title.
Object* makeSuccess(Object* parent, QuestUI* q) {
    Object* s = eng::Scene::current().Create("PopupQuestSucess", parent);
    s->setSize(kCanvas);
    layout::Build(SceneData::Layout("PopupQuestSucess").objects, s);
    Object* p = &layout::ObjectIn(s, "PopupQuestSucess-Panel");
    auto* qs = s->Add<QuestSucess>();
    qs->_anim = popupfx::AddPanelAnimator(p);
    for (int k = 1; k <= 8; ++k) {
        BlockQuest* b = shapePicture(p, "QuestSucessShape" + std::to_string(k), 18 + k, 230, (k - 1) % 6 + 1);
        b->Tint(eng::kWhite);
        b->gameObject()->setLocalPosition({0, 40});
        b->gameObject()->SetActive(false);
        qs->_questSucess.emplace_back(b->gameObject());
    }
    // The pictures sit between the glow and the title.
    qs->_txtQuestSucess = &layout::TextIn(p, "QuestSucessTitle");
    qs->_txtQuestSucess->gameObject()->SetAsLastSibling();
    eng::Button& ok = layout::ButtonIn(p, "BtnQuestSucessOk");
    ok.gameObject()->SetAsLastSibling();
    ok.AddListener([qs] {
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
    Object* s = eng::Scene::current().Create("PopupQuest", layer);
    s->SetActive(false);
    s->setSize(kCanvas);
    layout::Build(SceneData::Layout("PopupQuest").objects, s);
    Object* sh = &layout::ObjectIn(s, "PopupQuest-Shade");
    s->Add<QuestFade>()->fade = popupfx::AddFadeAnimator(sh, kShadeAlpha);
    Object* p = &layout::ObjectIn(s, "PopupQuest-Panel");
    auto* anim = popupfx::AddPanelAnimator(p);

    auto* q = s->Add<QuestUI>();
    q->_AnimQuest = anim;
    layout::ButtonIn(p, "BtnQuestClose").AddListener([q] {
        PlayClick();
        q->CloseQuest();
    });

    TimeQuest* tq = TimeQuest::_instance;
    for (int k = 1; k <= 8; ++k) {
        const std::string n = std::to_string(k);
        const auto at = static_cast<size_t>(k);
        Object* row = &layout::ObjectIn(p, "QuestRow" + n);
        q->blockQuest[at] =
            shapePicture(&layout::ObjectIn(row, "QuestHolder" + n), "QuestShape" + n, 18 + k, 120, (k - 1) % 6 + 1);
        // The texts of the quest: the rules' own (its numbers are the quest's goal).
        const QuestText& text = QuestTexts(k);
        layout::TextIn(row, "QuestTitle" + n).setTag(text.title);
        layout::TextIn(row, "QuestTask" + n).setTag(text.task, text.taskArgs);
        // The status line: the counter, the progress bar or the timer.
        if ((k >= 3 && k <= 5) || k == 7 || k == 8) q->_txtQ[at] = &layout::TextIn(row, "QuestCount" + n);
        if (k == 7) q->imageProgressQ7 = &layout::ImageIn(row, "QuestBarFill7");
        if (k == 8) q->imageProgressQ8 = &layout::ImageIn(row, "QuestBarFill8");
        // The done mark, and for the video quests the watch button in its place.
        q->_imgDoneLeft[at] = &layout::ObjectIn(row, "QuestDone" + n);
        if (k <= 5) {
            // The label, with its hourglass, is shown while the reward runs.
            q->_txttimeQuest[at] = &layout::TextIn(row, "TimeQuest" + n);
            eng::Button& watch = layout::ButtonIn(row, "BtnQuestVideo" + n);
            q->_watchVideo[at] = watch.gameObject();
            static void (QuestUI::*const kShowVideo[5])() = {&QuestUI::ShowVideoQ1, &QuestUI::ShowVideoQ2,
                                                             &QuestUI::ShowVideoQ3, &QuestUI::ShowVideoQ4,
                                                             &QuestUI::ShowVideoQ5};
            watch.AddListener([q, show = kShowVideo[k - 1]] { (q->*show)(); });
        }
    }
    if (tq) {
        for (int k = 1; k <= 5; ++k)
            tq->_txttimeQuest[static_cast<size_t>(k)] = q->_txttimeQuest[static_cast<size_t>(k)];
    }
    makeSuccess(s, q);
    return s;
}
