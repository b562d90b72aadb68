// Drawing checks on the offscreen canvas (software renderer, no window): canvas mapping,
// tree order and visibility, tint, fill, nine-slices, text and particles; the sprites
// drawn in code; and the window backend's event translation under a real display (the
// window tests skip when no display is available). The screenshots land in the test
// temp folder: art_sheet.png (every sprite) and art_scene.png (a sample play screen).
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/components.hpp"
#include "engine/host.hpp"
#include "engine/input.hpp"
#include "engine/res.hpp"
#include "engine/scene.hpp"
#include "engine/sdl/DesktopHost.hpp"
#include "engine/sdl/Renderer.hpp"
#include "engine/sdl/SdlWindow.hpp"
#include "engine/textfield.hpp"
#include "game/scene/Art.hpp"
#include "game/scene/Palette.hpp"
#include "PrivateX.hpp"

using namespace eng;

namespace {

// Channels are held as signed ints, so a test can subtract two of them and take std::abs without
// unsigned wrap-around.
struct Rgb {
    int r, g, b;
};
// Reads a pixel laid out as 0xAARRGGBB and drops the alpha: 0xFFFF0000 gives {255, 0, 0}. A check
// that cares about alpha has to shift the raw value by 24 itself.
Rgb rgbOf(std::uint32_t p) {
    return {static_cast<int>((p >> 16) & 255), static_cast<int>((p >> 8) & 255), static_cast<int>(p & 255)};
}
// Rounds instead of truncating, so a colour share lands on the nearest byte: 0.8 gives 204 and
// 0.5, which is 127.5, gives 128. There is no clamping, so the input has to stay within 0..1.
int to8(float v) { return static_cast<int>(std::lround(v * 255)); }
// Compares channel by channel with an inclusive tolerance and ignores the alpha of both colours.
// With the default of 8, a wanted 0.8 (204) accepts 196 to 212, which leaves room for rounding in
// blending and scaling.
bool closeTo(std::uint32_t p, Color c, int tol = 8) {
    Rgb q = rgbOf(p);
    return std::abs(q.r - to8(c.r)) <= tol && std::abs(q.g - to8(c.g)) <= tol && std::abs(q.b - to8(c.b)) <= tol;
}
// Used in failure messages. The eight digits and the terminator fit easily in the 16 bytes.
std::string hex(std::uint32_t p) {
    char b[16];
    std::snprintf(b, sizeof b, "%08X", p);
    return b;
}

// The sprite paths that the registration test and the contact sheet walk through. The order here
// is the order on the sheet, and the sheet's grid has room for 48 entries, so a longer list needs
// a new layout there.
const char* const kAllSprites[] = {
    "Sprites/1",
    "Sprites/2",
    "Sprites/3",
    "Sprites/4",
    "Sprites/5",
    "Sprites/6",
    "Sprites/1star",
    "Sprites/2star",
    "Sprites/3star",
    "Sprites/4star",
    "Sprites/5star",
    "Sprites/6star",
    "Sprites/1rocket",
    "Sprites/2rocket",
    "Sprites/3rocket",
    "Sprites/4rocket",
    "Sprites/5rocket",
    "Sprites/6rocket",
    "ImgBreak/1",
    "ImgBreak/2",
    "ImgBreak/3",
    "ImgBreak/4",
    "ImgBreak/5",
    "ImgBreak/6",
    "Sprites/star",
    "Sprites/Bomb",
    "Sprites/block block_",
    "Sprites/rock 2",
    "Sprites/Layer 113",
    "UI/cell",
    "UI/board",
    "UI/panel",
    "UI/button",
    "UI/circle",
    "UI/star",
    "UI/white",
    "UI/glow",
    "UI/background",
    "UI/pause",
    "UI/home",
    "UI/back",
    "UI/hand",
    "UI/medal1",
    "UI/medal2",
    "UI/medal3",
    "UI/wifi",
    "UI/pen",
};

}  // namespace

// Gives each test an empty scene, made the current one, and a half-scale canvas of its own. Tests
// build objects with image() and label(), draw, and then probe single pixels through at().
class RenderTest : public ::testing::Test {
protected:
    Scene scene;
    // Half of the 1080x1920 layout in both directions, so one pixel stands for two layout units.
    // The arithmetic in at() depends on this size.
    sdl::OffscreenCanvas canvas{540, 960};

    void SetUp() override {
        Scene::setCurrent(&scene);
        // The sprite registry outlives a single test, so the art is registered by the first test
        // that needs it; "UI/hand" serves as the sign that this has happened.
        if (!res::HasSprite("UI/hand")) RegisterGameArt();
        ASSERT_TRUE(canvas.ok());
    }
    void TearDown() override {
        // The scene is a member and dies after TearDown, so it is emptied and then unhooked here;
        // otherwise the current-scene pointer would outlive what it points to.
        scene.Clear();
        Scene::setCurrent(nullptr);
    }

    // Adds an Image object at a position relative to its parent, or to the layout centre without
    // one. An empty sprite name leaves the Image without a sprite, which the renderer draws as a
    // plain, optionally rounded, rectangle in the image's colour. Objects made later are drawn on
    // top, so the order of calls in a test matters.
    Object* image(const std::string& sprite, Vec2 pos, Vec2 size, Object* parent = nullptr) {
        Object* o = scene.Create(sprite.empty() ? "plain" : sprite, parent);
        o->setLocalPosition(pos);
        o->setSize(size);
        auto* img = o->Add<Image>();
        if (!sprite.empty()) img->setSprite(res::LoadSprite(sprite));
        return o;
    }
    // Adds a root object with a Text. The rect is centred on pos, so left-aligned text starts at
    // pos.x - size.x / 2, not at pos.x.
    Object* label(const std::string& s, Vec2 pos, Vec2 size, int fontSize, Text::Align align = Text::Align::Center) {
        Object* o = scene.Create("label");
        o->setLocalPosition(pos);
        o->setSize(size);
        auto* t = o->Add<Text>();
        t->setText(s);
        t->fontSize = fontSize;
        t->align = align;
        return o;
    }
    // The canvas pixel under a layout point, on the 540x960 target (half scale).
    std::uint32_t at(Vec2 layout) {
        // Moves the origin from the centre to the top left, turns y downwards and halves: (0, 0)
        // becomes pixel (270, 480) and (-400, -800) becomes (70, 880). It reads the fixture's own
        // canvas, so tests that draw on another canvas call pixel() on that one.
        return canvas.pixel(static_cast<int>((layout.x + 540) / 2), static_cast<int>((960 - layout.y) / 2));
    }
    // Asks the renderer for its colour instead of repeating a constant, so the checks follow a
    // changed default. The cast lets a const method reach renderer(); nothing is modified.
    Color clear() const { return const_cast<sdl::OffscreenCanvas&>(canvas).renderer().clearColor; }
    // Uses a tighter tolerance than closeTo's default, so that a faint drawing over the background
    // is not taken for an empty one.
    bool isClear(std::uint32_t p) { return closeTo(p, clear(), 3); }
    // Tells whether a pixel in the half-open box [x0, x1) by [y0, y1) has strong red and green.
    // Blue is not looked at, so white and gold glyphs both count, while the dark background does
    // not.
    bool brightIn(int x0, int y0, int x1, int y1) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (rgbOf(canvas.pixel(x, y)).r > 200 && rgbOf(canvas.pixel(x, y)).g > 200) return true;
        return false;
    }
};

// ------------------------------------------------------------------ mapping and tree -

TEST_F(RenderTest, CanvasMapsCentreOriginYUpToScreen) {
    image("Sprites/1", {0, 0}, {160, 160});        // red at the centre
    image("Sprites/5", {0, 800}, {160, 160});      // blue near the top
    image("Sprites/4", {-400, -800}, {120, 120});  // green bottom left
    canvas.Draw(scene);
    Rgb c = rgbOf(canvas.pixel(270, 480));
    EXPECT_GT(c.r, 180);
    EXPECT_LT(c.g, 120);
    EXPECT_LT(c.b, 120);
    // Layout y 800 lies near the top because y points up: (960 - 800) / 2 is row 80. With the axis
    // the wrong way round the blue square would be at row 880.
    Rgb top = rgbOf(canvas.pixel(270, 80));
    EXPECT_GT(top.b, 180) << hex(canvas.pixel(270, 80));
    EXPECT_LT(top.r, 120);
    Rgb bl = rgbOf(canvas.pixel(70, 880));
    EXPECT_GT(bl.g, 150);
    EXPECT_LT(bl.r, 120);
    // Pixel (10, 10) is layout (-520, 940), outside all three squares, so it has to keep the clear
    // colour.
    EXPECT_TRUE(isClear(canvas.pixel(10, 10))) << hex(canvas.pixel(10, 10));
    EXPECT_TRUE(isClear(canvas.pixel(530, 950)));
}

TEST_F(RenderTest, HiddenObjectsAndTheirChildrenAreNotDrawn) {
    Object* hidden = image("UI/white", {300, -600}, {100, 100});
    hidden->SetActive(false);
    // This parent has no Image of its own. Its child stays active and sits at local (0, 0), world
    // (-300, 600), so what hides the child is the parent's state alone.
    Object* parent = scene.Create("parent");
    parent->setLocalPosition({-300, 600});
    image("UI/white", {0, 0}, {100, 100}, parent);
    parent->SetActive(false);
    // The control: without one square that does show, the two clear checks would also pass on a
    // canvas where nothing was drawn.
    Object* shown = image("UI/white", {-300, -600}, {100, 100});
    canvas.Draw(scene);
    EXPECT_TRUE(isClear(at({300, -600})));
    EXPECT_TRUE(isClear(at({-300, 600})));
    EXPECT_TRUE(closeTo(at({-300, -600}), kWhite));
    (void)shown;
}

TEST_F(RenderTest, TreeOrderIsDrawingOrderAndParentAlphaDoesNotFadeChildren) {
    image("Sprites/1", {0, 0}, {300, 300});
    image("Sprites/5", {0, 0}, {200, 200});  // later sibling on top
    // The ghost covers 200 to 400 in both directions and its child 260 to 340. The child's centre
    // shows whether the parent's zero alpha leaks into it, and (300, 380) lies in the ghost but
    // outside the child.
    Object* ghost = image("", {300, 300}, {200, 200});
    ghost->Get<Image>()->setColor({1, 1, 1, 0});
    Object* child = image("UI/white", {0, 0}, {80, 80}, ghost);
    child->Get<Image>()->setColor({0, 1, 0, 1});
    canvas.Draw(scene);
    EXPECT_GT(rgbOf(at({0, 0})).b, 180);
    // The red square reaches 150 units from the centre and the blue one 100, so a point 130 units
    // up belongs to the red ring.
    EXPECT_GT(rgbOf(at({0, 130})).r, 180);  // the red square around it
    EXPECT_TRUE(closeTo(at({300, 300}), {0, 1, 0, 1}));
    EXPECT_TRUE(isClear(at({300, 380})));  // the invisible parent itself draws nothing
}

// An object drawn after another's place: over that place and what lies under it, under
// what follows it; hidden with the place; in its own place of the tree again once the place
// is gone.
TEST_F(RenderTest, AnObjectDrawnAfterAPlaceIsDrawnThereWhileThePlaceLives) {
    // The guest is the first root, so in its own place the later red square covers it. Green at
    // (-30, 0) while the screen is shown can therefore only come from DrawAfter.
    Object* guest = image("UI/white", {0, 0}, {100, 100});
    guest->Get<Image>()->setColor({0, 1, 0, 1});
    Object* screen = scene.Create("screen");
    image("UI/white", {0, 0}, {300, 300}, screen)->Get<Image>()->setColor({1, 0, 0, 1});
    Object* place = scene.Create("place", screen);
    image("UI/white", {100, 0}, {100, 100}, screen)->Get<Image>()->setColor({0, 0, 1, 1});  // a popup
    guest->DrawAfter(place);
    EXPECT_EQ(guest->drawPlace(), place);
    canvas.DrawAll(scene);
    EXPECT_TRUE(closeTo(at({-30, 0}), {0, 1, 0, 1})) << "over what lies before the place";
    EXPECT_TRUE(closeTo(at({70, 0}), {0, 0, 1, 1})) << "under what follows the place";
    place->SetActive(false);
    canvas.DrawAll(scene);
    EXPECT_TRUE(closeTo(at({-30, 0}), {1, 0, 0, 1})) << "hidden with its place";
    // The place is made active again before it is destroyed, so that the result below comes from
    // its destruction and not from its hidden state.
    place->SetActive(true);
    scene.Destroy(place);
    canvas.DrawAll(scene);
    EXPECT_EQ(guest->drawPlace(), nullptr);
    EXPECT_TRUE(closeTo(at({-30, 0}), {1, 0, 0, 1})) << "its own place again: under the later root";
    // With the covering screen hidden, the green shows again, which proves that the guest outlived
    // the place and is still drawn from its own position in the tree.
    screen->SetActive(false);
    canvas.DrawAll(scene);
    EXPECT_TRUE(closeTo(at({-30, 0}), {0, 1, 0, 1}));
}

TEST_F(RenderTest, ScaleOfParentsAndLetterboxing) {
    sdl::OffscreenCanvas wide(1080, 960);  // twice as wide as the canvas aspect
    Object* parent = scene.Create("p");
    parent->setLocalScale(0.5f);
    parent->setLocalPosition({100, 0});
    image("UI/white", {200, 0}, {400, 400}, parent);  // world (200, 0), 200 units wide
    wide.Draw(scene);
    // Scale 0.5, canvas from x = 270 to 810.
    EXPECT_TRUE(closeTo(wide.pixel(100, 480), wide.renderer().letterboxColor));
    EXPECT_TRUE(closeTo(wide.pixel(1000, 480), wide.renderer().letterboxColor));
    EXPECT_TRUE(closeTo(wide.pixel(280, 480), wide.renderer().clearColor));
    // The square covers world x 100..300, screen 270 + (x + 540) / 2.
    EXPECT_TRUE(closeTo(wide.pixel(590, 480), kWhite));
    // The right edge is at 270 + (300 + 540) / 2 = 690, so 688 is two pixels inside and 696 six
    // pixels outside. The left edge, at 590, is probed in the same way from both sides.
    EXPECT_TRUE(closeTo(wide.pixel(688, 480), kWhite));
    EXPECT_TRUE(closeTo(wide.pixel(584, 480), wide.renderer().clearColor));
    EXPECT_TRUE(closeTo(wide.pixel(696, 480), wide.renderer().clearColor));
}

// ------------------------------------------------------------------ image options ----

TEST_F(RenderTest, TintAndAlphaModulateTheSprite) {
    // Tinting multiplies, so a white sprite takes on exactly the tint, here about (51, 204, 102).
    // Any other sprite colour would mix into the result.
    image("UI/white", {-200, 0}, {100, 100})->Get<Image>()->setColor({0.2f, 0.8f, 0.4f, 1});
    image("UI/white", {200, 0}, {100, 100})->Get<Image>()->setColor({1, 1, 1, 0.5f});
    canvas.Draw(scene);
    EXPECT_TRUE(closeTo(at({-200, 0}), {0.2f, 0.8f, 0.4f, 1}, 3));
    // Half-transparent white over the background gives the midpoint of the two: a background
    // channel of 0.1 would become 0.55.
    Color half = lerp(clear(), kWhite, 0.5f);
    EXPECT_TRUE(closeTo(at({200, 0}), half, 3)) << hex(at({200, 0}));
}

TEST_F(RenderTest, FillClipsHorizontallyFromTheLeftAndVerticallyFromTheBottom) {
    // Each case has one point that must be covered and one that must not. The square reaches from
    // -200 to 200, so a horizontal quarter ends at x = -100: -180 is drawn and -20 is empty. The
    // radial cases fix the sweep: a quarter covers the top right, and three quarters leave the top
    // left empty, which means clockwise from the top.
    struct Case {
        Image::Fill method;
        float amount;
        Vec2 drawn, empty;
    };
    const Case cases[] = {
        {Image::Fill::Horizontal, 0.5f, {-100, 0}, {100, 0}},
        {Image::Fill::Horizontal, 0.25f, {-180, 0}, {-20, 0}},
        {Image::Fill::Vertical, 0.5f, {0, -100}, {0, 100}},
        {Image::Fill::Radial, 0.25f, {100, 100}, {-100, 100}},
        {Image::Fill::Radial, 0.75f, {-100, 100 - 200}, {-100, 100}},
        {Image::Fill::Horizontal, 0.0f, {1000, 0}, {-180, 0}},
    };
    for (const Case& c : cases) {
        // Without this, the square of the previous case would stay in the scene and cover the
        // point that has to be empty.
        scene.Clear();
        auto* img = image("UI/white", {0, 0}, {400, 400})->Get<Image>();
        img->fillMethod = c.method;
        img->setFillAmount(c.amount);
        canvas.Draw(scene);
        SCOPED_TRACE(testing::Message() << "method " << static_cast<int>(c.method) << " amount " << c.amount);
        // An amount of 0 draws nothing, so that case has no covered point; its x of 1000 lies
        // beyond the canvas and marks the check as skipped.
        if (c.drawn.x < 900) {
            EXPECT_TRUE(closeTo(at(c.drawn), kWhite)) << hex(at(c.drawn));
        }
        EXPECT_TRUE(isClear(at(c.empty))) << hex(at(c.empty));
    }
}

TEST_F(RenderTest, PreserveAspectFitsTheSpriteInsideTheRect) {
    // "UI/hand" is 128x168: in a 400x200 rect it keeps 152x200, centred.
    auto* img = image("UI/hand", {0, 0}, {400, 200})->Get<Image>();
    img->preserveAspect = true;
    img->setColor({1, 1, 1, 1});
    canvas.Draw(scene);
    // The scale is the smaller of 400 / 128 = 3.13 and 200 / 168 = 1.19, so the sprite reaches 76
    // units to each side. The probes at 150 are inside the rect but outside the sprite; a
    // stretched sprite could cover them.
    EXPECT_TRUE(isClear(at({-150, 0})));
    EXPECT_TRUE(isClear(at({150, 0})));
    EXPECT_FALSE(isClear(at({0, 0})));
}

TEST_F(RenderTest, PlainImageDrawsARoundedPanel) {
    Object* o = image("", {0, 0}, {400, 200});
    auto* img = o->Get<Image>();
    img->setColor({1, 0, 0, 1});
    img->cornerRadius = 60;
    canvas.Draw(scene);
    EXPECT_TRUE(closeTo(at({0, 0}), {1, 0, 0, 1}));
    // Halfway up, the edge is straight, so a point 4 units inside it is filled. The corner arc is
    // centred on (-140, 40), and (-196, 96) is about 79 units from there, beyond the radius of 60.
    EXPECT_TRUE(closeTo(at({-196, 0}), {1, 0, 0, 1}));
    EXPECT_TRUE(isClear(at({-196, 96})));  // the rounded corner leaves the corner empty
    // Drawing again with square corners fills the same point, which shows that the radius alone
    // had emptied it.
    img->cornerRadius = 0;
    canvas.Draw(scene);
    EXPECT_TRUE(closeTo(at({-196, 96}), {1, 0, 0, 1}));
}

TEST_F(RenderTest, RotationTurnsTheSpriteCounterClockwise) {
    // A tall white bar turned by 90 degrees becomes a wide one.
    Object* o = image("UI/white", {0, 0}, {40, 400});
    // After the turn the bar reaches 200 units sideways but 20 up and down, so the two probes
    // below give the opposite of what an unturned bar would.
    o->rotation = 90;
    canvas.Draw(scene);
    EXPECT_TRUE(closeTo(at({160, 0}), kWhite));
    EXPECT_TRUE(isClear(at({0, 160})));
}

TEST_F(RenderTest, NineSliceKeepsTheBorderUnstretched) {
    // 30x30: a red border 10 pixels wide around a blue middle.
    std::vector<std::uint32_t> px(30 * 30);
    // Row by row from the top left, in ARGB: opaque red on the outer 10 pixels and opaque blue in
    // the 10x10 middle. The two colours tell at a glance whether a probe hit the border or the
    // stretched middle.
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x)
            px[static_cast<size_t>(y * 30 + x)] = (x < 10 || y < 10 || x >= 20 || y >= 20) ? 0xFFFF0000u : 0xFF0000FFu;
    res::RegisterSprite("Test/slice", res::MakeSprite("slice", 30, 30, px));
    image("Test/slice", {0, 0}, {600, 200});  // 300x100 pixels
    canvas.Draw(scene);
    // Stretched plainly, the left border would be 100 pixels wide.
    EXPECT_GT(rgbOf(at({-600 / 2 + 100, 0})).r, 200);
    canvas.renderer().SetNineSlice("Test/slice", 10);
    canvas.Draw(scene);
    // As a nine-slice its border is 10 * min(300/30, 100/30) = 33 pixels = 67 units.
    EXPECT_GT(rgbOf(at({-300 + 50, 0})).r, 200);
    // This is the very point that was red when stretched plainly: 50 pixels from the left edge is
    // inside a border of 100 pixels but beyond one of 33.
    EXPECT_GT(rgbOf(at({-300 + 100, 0})).b, 200);
    EXPECT_GT(rgbOf(at({0, 80})).r, 200);

    // A process-wide default reaches a renderer made later; its own setting wins.
    sdl::Renderer::SetDefaultNineSlice("Test/slice", 10);
    sdl::OffscreenCanvas other(540, 960);
    // Column 270 - 150 + 50 = 170 is again 50 pixels in from the left edge, so blue means sliced
    // and red means plainly stretched in the checks on this canvas.
    other.Draw(scene);
    EXPECT_GT(rgbOf(other.pixel(270 - 150 + 50, 480)).b, 200);
    other.renderer().SetNineSlice("Test/slice", 0);  // no own entry: the default still holds
    other.Draw(scene);
    EXPECT_GT(rgbOf(other.pixel(270 - 150 + 50, 480)).b, 200);
    // Clearing the default brings the plain stretch back, and it also keeps this process-wide
    // setting from reaching the tests that run later in the same process.
    sdl::Renderer::SetDefaultNineSlice("Test/slice", 0);
    other.Draw(scene);
    EXPECT_GT(rgbOf(other.pixel(270 - 150 + 50, 480)).r, 200);
}

// ------------------------------------------------------------------ text, particles --

TEST_F(RenderTest, TextIsDrawnInsideItsRectWithItsAlignment) {
    // An ASSERT, because without a font the brightness checks below would fail for a reason that
    // has nothing to do with alignment.
    ASSERT_TRUE(canvas.renderer().fontAvailable());
    label("88", {0, 400}, {600, 200}, 120);
    // The labels sit at rows 280 and 680, far enough apart for the row ranges below not to
    // overlap. The left-aligned one starts at column 120 and its two digits end before 240, so the
    // rest of the rect must stay dark.
    label("88", {0, -400}, {600, 200}, 120, Text::Align::Left);
    canvas.Draw(scene);
    // Centre aligned: the glyphs sit around x = 270 on screen, rows 250..310.
    EXPECT_TRUE(brightIn(240, 250, 300, 310));
    EXPECT_FALSE(brightIn(0, 250, 200, 310));
    // Left aligned in a rect from x = -300 to 300 (screen 120 to 420).
    EXPECT_TRUE(brightIn(120, 650, 170, 710));
    EXPECT_FALSE(brightIn(240, 650, 540, 710));
}

TEST_F(RenderTest, TextColourAndShadow) {
    Object* o = label("WWWW", {0, 0}, {800, 200}, 140);
    o->Get<Text>()->setColor({1, 0.8f, 0.2f, 1});
    o->Get<Text>()->outline = {0, 0, 0, 1};
    canvas.Draw(scene);
    // Pixels are counted over the whole text area because glyph edges are blended and their exact
    // places depend on the font. The gold range is set around the wanted (255, 204, 51), so
    // blended edge pixels mostly drop out and the solid strokes remain.
    int gold = 0, dark = 0;
    for (int y = 400; y < 560; ++y)
        for (int x = 60; x < 480; ++x) {
            Rgb p = rgbOf(canvas.pixel(x, y));
            if (p.r > 230 && p.g > 180 && p.g < 225 && p.b < 80) ++gold;
            if (p.r < 5 && p.g < 5 && p.b < 20) ++dark;
        }
    EXPECT_GT(gold, 200);
    EXPECT_GT(dark, 20);  // the shadow, darker than the clear colour
}

TEST_F(RenderTest, TextCacheIsCappedAndReusesEntries) {
    // Five different labels go through a cache of three. The last one, "e", has to be among the
    // survivors, so drawing it again adds no entry.
    canvas.renderer().textCacheCapacity = 3;
    Object* o = label("a", {0, 0}, {400, 100}, 60);
    for (const char* s : {"a", "b", "c", "d", "e"}) {
        o->Get<Text>()->setText(s);
        canvas.Draw(scene);
    }
    EXPECT_EQ(canvas.renderer().textCacheSize(), 3u);
    canvas.Draw(scene);  // same label again: no new entry
    EXPECT_EQ(canvas.renderer().textCacheSize(), 3u);
    EXPECT_TRUE(brightIn(250, 460, 290, 500));
}

TEST_F(RenderTest, TheCachesHoldWhatTheScreenShowsAndLittleElse) {
    sdl::Renderer& r = canvas.renderer();
    // An opaque rounded panel is kept as its corners, not as a picture of its size.
    Object* panel = image("", {0, 0}, {900, 1300});
    panel->Get<Image>()->setColor({0.2f, 0.3f, 0.9f, 1});
    panel->Get<Image>()->cornerRadius = 40;
    canvas.Draw(scene);
    // The panel is 450x650 pixels, which as a full ARGB picture would take 1,170,000 bytes. A
    // radius of 40 units is 20 pixels, so the four corners together fit in 40x40 pixels, or 6,400
    // bytes.
    const size_t panelPixels = 450 * 650;
    EXPECT_LE(r.sizedCacheBytes(), 40u * 40u * 4u);
    // The centre, two points 4 units inside straight edges, and one 2 units from a corner: they
    // show that the pieces join into a full panel and that the corner is still cut.
    EXPECT_TRUE(closeTo(at({0, 0}), {0.2f, 0.3f, 0.9f, 1}));
    EXPECT_TRUE(closeTo(at({-446, 0}), {0.2f, 0.3f, 0.9f, 1}));
    EXPECT_TRUE(closeTo(at({0, 646}), {0.2f, 0.3f, 0.9f, 1}));
    EXPECT_TRUE(isClear(at({-448, 648})));
    panel->SetActive(false);

    // A sprite growing from one drawing to the next keeps only its latest size.
    Object* grow = image("UI/background", {0, 0}, {100, 100});
    // The size grows by 20 units, 10 pixels, per drawing, so each drawing needs a new scaled
    // picture. It ends at 900 units, 450 pixels, which is the size counted below.
    for (int i = 1; i <= 40; ++i) {
        grow->setSize({100.f + 20 * i, 100.f + 20 * i});
        canvas.Draw(scene);
    }
    // (The panel's corners, hidden a drawing ago, are still there for a second.)
    EXPECT_EQ(r.sizedCacheBytes(), 450u * 450u * 4u + 40u * 40u * 4u);
    grow->SetActive(false);

    // A label counting up keeps the lines shown in the last second, each as a byte a pixel.
    Object* o = label("0", {0, 0}, {400, 100}, 60);
    for (int i = 0; i < 300; ++i) {
        o->Get<Text>()->setText(std::to_string(i));
        canvas.Draw(scene);
    }
    // Age is counted in drawings here, with 120 to the second, so of the 300 numbers drawn at most
    // the last second's worth may remain, plus the current one.
    EXPECT_LE(r.textCacheSize(), 121u);
    o->Get<Text>()->setText("WWW");
    // Drawing an unchanged label for more than a second lets the old numbers run out, while "WWW"
    // stays because each drawing uses it again.
    for (int i = 0; i < 121; ++i) canvas.Draw(scene);
    ASSERT_EQ(r.textCacheSize(), 1u);
    EXPECT_GT(r.textCacheBytes(), 0u);
    EXPECT_LT(r.textCacheBytes(), panelPixels / 20);  // about 90 by 35 pixels, one byte each
    EXPECT_TRUE(brightIn(230, 460, 310, 500));
}

TEST_F(RenderTest, ParticlesDrawAtTheirObjectAndFadeOut) {
    Object* o = scene.Create("burst");
    o->setLocalPosition({200, 200});
    auto* fx = o->Add<ParticleEffect>();
    fx->color = {0, 1, 0, 1};
    fx->size = 60;
    // With no speed the particles stay where they start, so the pixel at the object's position
    // sees the whole life of the burst and its change can only be fading.
    fx->speed = 0;
    fx->Play();
    canvas.Draw(scene);
    EXPECT_TRUE(closeTo(at({200, 200}), {0, 1, 0, 1}, 20)) << hex(at({200, 200}));
    scene.Tick(fx->lifetime * 0.8f);
    canvas.Draw(scene);
    Rgb faded = rgbOf(at({200, 200}));
    EXPECT_LT(faded.g, 200);  // most of its life gone
    // Together with the tick before, this makes 1.8 lifetimes, so the burst is certainly over and
    // the background has to be back.
    scene.Tick(fx->lifetime);
    canvas.Draw(scene);
    EXPECT_TRUE(isClear(at({200, 200})));
}

TEST_F(RenderTest, SavePNGWritesWhatWasDrawn) {
    image("Sprites/3", {0, 0}, {300, 300});
    canvas.Draw(scene);
    std::string file = testing::TempDir() + "render_test_save.png";
    ASSERT_TRUE(canvas.SavePNG(file));
    SDL_Surface* s = IMG_Load(file.c_str());
    ASSERT_NE(s, nullptr) << IMG_GetError();
    // The loader picks its own pixel format, so the picture is converted to the layout
    // canvas.pixel() uses before the raw values are compared.
    SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->w, 540);
    EXPECT_EQ(c->h, 960);
    // The pitch is in bytes and may include padding, so the row offset is added to a byte pointer
    // before the cast to pixels.
    auto* row = static_cast<std::uint8_t*>(c->pixels) + 480 * c->pitch;
    std::uint32_t p = reinterpret_cast<std::uint32_t*>(row)[270];
    // PNG is lossless, so the comparison is exact, with no tolerance.
    EXPECT_EQ(p, canvas.pixel(270, 480));
    EXPECT_EQ(p >> 24, 0xFFu);
    SDL_FreeSurface(c);
    SDL_FreeSurface(s);
    // The folder does not exist, so the save has to report failure instead of passing silently.
    EXPECT_FALSE(canvas.SavePNG(testing::TempDir() + "no/such/folder/x.png"));
}

// ------------------------------------------------------------------ the art ----------

TEST_F(RenderTest, EverySpriteIsRegisteredUnderItsLastPathComponent) {
    for (const char* path : kAllSprites) {
        SCOPED_TRACE(path);
        ASSERT_TRUE(res::HasSprite(path));
        auto s = res::LoadSprite(path);
        std::string p = path;
        // The name alone does not identify a sprite: "Sprites/1" and "ImgBreak/1" are both named
        // "1". The path and the uid tell them apart.
        EXPECT_EQ(s->name, p.substr(p.rfind('/') + 1));
        EXPECT_EQ(s->pixels.size(), static_cast<size_t>(s->width * s->height));
        EXPECT_GT(s->width, 0);
    }
}

TEST_F(RenderTest, SquaresShowTheirColourAndTheBreakLookIsBrighter) {
    auto centre = [](const std::string& path) {
        auto s = res::LoadSprite(path);
        return s->pixels[static_cast<size_t>((s->height / 2) * s->width + s->width / 2)];
    };
    // The mean of r + g + b per pixel, weighted by alpha, from 0 to 765. Transparent pixels count
    // as black, so a sprite with more empty area also scores lower.
    auto brightness = [](const std::string& path) {
        auto s = res::LoadSprite(path);
        double sum = 0;
        for (auto p : s->pixels) {
            Rgb q = rgbOf(p);
            sum += (q.r + q.g + q.b) * ((p >> 24) / 255.0);
        }
        return sum / s->pixels.size();
    };
    for (int k = 1; k <= 6; ++k) {
        SCOPED_TRACE(k);
        std::string n = std::to_string(k);
        // The face of a plain square is its colour, a little lit.
        Color want = SquareColor(k);
        Rgb c = rgbOf(centre("Sprites/" + n));
        EXPECT_NEAR(c.r, to8(want.r), 40);
        EXPECT_NEAR(c.g, to8(want.g), 40);
        EXPECT_NEAR(c.b, to8(want.b), 40);
        EXPECT_GT(brightness("ImgBreak/" + n), brightness("Sprites/" + n) * 1.1);
        EXPECT_NE(res::LoadSprite("ImgBreak/" + n)->uid, res::LoadSprite("Sprites/" + n)->uid);
    }
    // Kinds run from 1 to 6; the values just outside on both sides fall back to white.
    EXPECT_EQ(SquareColor(0), kWhite);
    EXPECT_EQ(SquareColor(7), kWhite);
    // The clock overlay is see-through around the clock and solid in the middle.
    auto clock = res::LoadSprite("Sprites/Layer 113");
    EXPECT_EQ(clock->pixels[0] >> 24, 0u);
    EXPECT_EQ(centre("Sprites/Layer 113") >> 24, 0xFFu);
}

// Every sprite on one sheet, with its path under it: art_sheet.png in the test temp folder.
TEST_F(RenderTest, ContactSheetOfAllSprites) {
    sdl::OffscreenCanvas sheet(1080, 1920);
    image("UI/background", {0, 0}, {1080, 1920});
    const int cols = 6;
    int i = 0;
    for (const char* path : kAllSprites) {
        auto s = res::LoadSprite(path);
        // Six columns 180 units apart, from -450 to 450, and rows 230 apart downwards from 830.
        // The eighth row sits at -780 with its label at -880; a ninth would be at -1010, below the
        // canvas edge at -960.
        float x = -450 + (i % cols) * 180.f, y = 830 - (i / cols) * 230.f;
        // Scales the longer side to 150 and keeps the proportions: the 128x168 hand becomes about
        // 114x150.
        float k = 150.f / std::max(s->width, s->height);
        Object* o = image(path, {x, y}, {s->width * k, s->height * k});
        if (std::string(path) == "UI/button") o->Get<Image>()->setColor(Palette::kArtButtonGreen);
        Object* l = label(path, {x, y - 100}, {180, 30}, 18);
        l->Get<Text>()->bold = false;
        ++i;
    }
    sheet.Draw(scene);
    std::string file = testing::TempDir() + "art_sheet.png";
    ASSERT_TRUE(sheet.SavePNG(file));
    std::printf("contact sheet: %s\n", file.c_str());
}

// A play screen put together from the sprites: art_scene.png in the test temp folder.
TEST_F(RenderTest, SamplePlayScreen) {
    sdl::OffscreenCanvas shot(540, 960);
    // Slices are set on this canvas's renderer, so the buttons and panels keep their borders here
    // without changing how other tests draw.
    for (auto& s : ArtNineSlices()) shot.renderer().SetNineSlice(s.path, s.border);
    image("UI/background", {0, 0}, {1080, 1920});
    Object* score = label("1250", {0, 700}, {600, 120}, 96);
    score->Get<Text>()->outline = {0, 0, 0, 0.6f};
    Object* best = label("BEST 4380", {0, 610}, {600, 60}, 40);
    best->Get<Text>()->setColor(Palette::kArtGold);
    image("UI/pause", {-440, 820}, {96, 96});
    image("UI/star", {330, 820}, {72, 72});
    label("128", {420, 820}, {120, 60}, 44, Text::Align::Left);
    image("UI/board", {0, 60}, {1036, 1036});
    // Row 0 is the top of the board. An empty string leaves the bare cell, an entry starting with
    // "ImgBreak" is already a full path, "clock" is put together from several parts, and the rest
    // get "Sprites/" in front.
    const char* kinds[8][8] = {
        {"", "", "", "", "", "", "", ""},
        {"", "1", "1", "", "", "5", "", ""},
        {"", "1", "2star", "", "Bomb", "5", "5", ""},
        {"3", "3", "3", "3", "", "3rocket", "", "block block_"},
        {"4", "", "", "6", "6", "6", "", "rock 2"},
        {"4", "4", "", "6", "", "2", "2", ""},
        {"ImgBreak/5", "ImgBreak/5", "ImgBreak/5", "ImgBreak/5", "ImgBreak/5", "ImgBreak/5", "ImgBreak/5",
         "ImgBreak/5"},
        {"", "star", "", "4", "4", "clock", "1", ""},
    };
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c) {
            // Cells of 120 with a gap of 2 make a step of 122. Columns run from -427 to -427 + 7 *
            // 122 = 427 and rows from 487 down to -367, centred on the board at y 60.
            Vec2 p{-427 + c * 122.f, 60 + 427 - r * 122.f};
            image("UI/cell", p, {120, 120});
            std::string k = kinds[r][c];
            if (k.empty()) continue;
            // There is no sprite called "clock", so it has to be caught before the general case: a
            // square, the overlay on top, and the number last, since drawing follows the order of
            // creation.
            if (k == "clock") {
                image("Sprites/3", p, {120, 120});
                image("Sprites/Layer 113", p, {120, 120});
                label("7", p + Vec2{0, -6}, {120, 120}, 40)->Get<Text>()->setColor({0.15f, 0.19f, 0.42f, 1});
                continue;
            }
            image(k.rfind("ImgBreak", 0) == 0 ? k : "Sprites/" + k, p, {120, 120});
            if (k == "Bomb") label("9", p + Vec2{-4, -6}, {120, 120}, 46);
        }
    // The tray.
    auto shape = [&](Vec2 at, const char* kind, std::initializer_list<Vec2> cells) {
        for (Vec2 c : cells) image(std::string("Sprites/") + kind, at + c * 62.f, {60, 60});
    };
    shape({-340, -640}, "5", {{0, 0}, {1, 0}, {0, 1}, {1, 1}});
    shape({-60, -640}, "2", {{0, -1}, {0, 0}, {0, 1}, {1, -1}});
    shape({260, -620}, "6", {{-1, 0}, {0, 0}, {1, 0}});
    // A burst over the cleared row and a hand pointing at the tray.
    Object* burst = scene.Create("burst");
    // Close to the centre of the cleared row: row 6 lies at 60 + 427 - 6 * 122 = -245.
    burst->setLocalPosition({0, -240});
    auto* fx = burst->Add<ParticleEffect>();
    fx->color = SquareColor(5);
    fx->count = 30;
    fx->Play();
    // The drawing shows the burst as it is 0.12 seconds after Play(), not at its very start.
    scene.Tick(0.12f);
    Object* hand = image("UI/hand", {0, 0}, {128, 168});
    // The hand's position is its centre, so the offset of the fingertip, taken from the hand's
    // size, is subtracted to put the tip itself on (-330, -620), over the first piece.
    hand->setLocalPosition(Vec2{-330, -620} - kHandTip * hand->size());
    // A button with a label.
    Object* btn = image("UI/button", {0, -860}, {420, 120});
    btn->Get<Image>()->setColor(Palette::kArtButtonGreen);
    label("PLAY", {0, -852}, {420, 120}, 56)->Get<Text>()->outline = {0, 0.2f, 0, 0.5f};
    shot.Draw(scene);
    std::string file = testing::TempDir() + "art_scene.png";
    ASSERT_TRUE(shot.SavePNG(file));
    std::printf("sample screen: %s\n", file.c_str());
}

// A popup with a panel and buttons: art_popup.png in the test temp folder.
TEST_F(RenderTest, SamplePopup) {
    sdl::OffscreenCanvas shot(540, 960);
    for (auto& s : ArtNineSlices()) shot.renderer().SetNineSlice(s.path, s.border);
    image("UI/background", {0, 0}, {1080, 1920});
    image("UI/board", {0, 60}, {1010, 1010});
    // A black sheet over the whole canvas dims what was created before it, the background and the
    // board. The popup's parts come later and so keep their full brightness.
    image("", {0, 0}, {1080, 1920})->Get<Image>()->setColor({0, 0, 0, 0.55f});
    image("UI/glow", {0, 420}, {700, 700})->Get<Image>()->setColor({1, 0.85f, 0.3f, 0.5f});
    image("UI/panel", {0, 60}, {860, 1000});
    label("GAME OVER", {0, 460}, {800, 100}, 78)->Get<Text>()->outline = {0, 0, 0, 0.5f};
    for (int i = -1; i <= 1; ++i) image("UI/star", {i * 150.f, 300 + (i == 0 ? 30.f : 0.f)}, {130, 130});
    label("SCORE", {0, 150}, {600, 60}, 44)->Get<Text>()->setColor({0.75f, 0.78f, 1, 1});
    label("3,280", {0, 70}, {600, 100}, 96);
    Object* b1 = image("UI/button", {0, -150}, {520, 130});
    b1->Get<Image>()->setColor(Palette::kArtButtonGreen);
    label("REVIVE", {0, -142}, {520, 130}, 54);
    Object* b2 = image("UI/button", {-130, -330}, {240, 120});
    b2->Get<Image>()->setColor(Palette::kArtButtonBlue);
    image("UI/home", {-130, -322}, {80, 80});
    Object* b3 = image("UI/button", {130, -330}, {240, 120});
    b3->Get<Image>()->setColor(Palette::kArtButtonOrange);
    image("UI/back", {130, -322}, {80, 80});
    shot.Draw(scene);
    std::string file = testing::TempDir() + "art_popup.png";
    ASSERT_TRUE(shot.SavePNG(file));
    std::printf("sample popup: %s\n", file.c_str());
}

// ------------------------------------------------------------------ window -----------

class WindowTest : public ::testing::Test {
protected:
    PrivateX x;  // focus and pointer events of this test's window only
    Scene scene;
    std::unique_ptr<sdl::SdlWindow> win;
    void SetUp() override {
        Scene::setCurrent(&scene);
        // The private display has to be in the environment before the window is made, because SDL
        // reads DISPLAY when its video starts. If it cannot be started, a display that is already
        // set is used.
        if (std::system("command -v Xvfb >/dev/null 2>&1") == 0 && x.start()) setenv("DISPLAY", x.display.c_str(), 1);
        if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) GTEST_SKIP() << "no display";
        win = std::make_unique<sdl::SdlWindow>("render test", 540, 960);
        if (!win->ok()) GTEST_SKIP() << "no window";
        FrameInput in;
        // Opening a window produces focus and show events of its own. Polling once and reading the
        // state change discards them, so each test starts from an empty queue and no pending
        // change.
        win->Poll(in);  // drain the opening events
        win->appStateChange();
    }
    void TearDown() override {
        // The window goes first, while both the scene and the X server it runs on still exist; x
        // is a member and ends after TearDown.
        win.reset();
        scene.Clear();
        Scene::setCurrent(nullptr);
    }
    std::uint32_t id() { return SDL_GetWindowID(win->window()); }
    // Queues a mouse event in window pixels; nothing happens until the next Poll(). SDL_Event is a
    // union, so the position has to be written through the member that matches the type. SDL
    // copies the event, so the local one may go out of scope.
    void mouse(Uint32 type, int x, int y) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.windowID = id();
            e.motion.x = x;
            e.motion.y = y;
        } else {
            e.button.windowID = id();
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = x;
            e.button.y = y;
        }
        SDL_PushEvent(&e);
    }
    // Touch positions are shares of the window, 0 to 1, unlike the mouse's pixels.
    void finger(Uint32 type, SDL_FingerID f, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.fingerId = f;
        e.tfinger.x = x;
        e.tfinger.y = y;
        e.tfinger.windowID = id();
        SDL_PushEvent(&e);
    }
    void windowEvent(Uint8 ev) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = ev;
        e.window.windowID = id();
        SDL_PushEvent(&e);
    }
};

TEST_F(WindowTest, MouseAndFingerBecomeOnePointerInCanvasPixels) {
    mouse(SDL_MOUSEBUTTONDOWN, 270, 480);
    mouse(SDL_MOUSEMOTION, 280, 480);
    mouse(SDL_MOUSEMOTION, 300, 500);  // collapses with the previous move
    mouse(SDL_MOUSEBUTTONUP, 300, 500);
    FrameInput in;
    ASSERT_TRUE(win->Poll(in));
    // Four events give three entries, and a position doubles on its way from the 540x960 window to
    // the 1080x1920 canvas: (270, 480) arrives as (540, 960), with y still counted from the top.
    ASSERT_EQ(in.pointer.size(), 3u);
    EXPECT_EQ(in.pointer[0].kind, PointerInput::Down);
    EXPECT_NEAR(in.pointer[0].position.x, 540, 1);
    EXPECT_NEAR(in.pointer[0].position.y, 960, 1);
    EXPECT_EQ(in.pointer[1].kind, PointerInput::Move);
    EXPECT_NEAR(in.pointer[1].position.x, 600, 1);
    EXPECT_NEAR(in.pointer[1].position.y, 1000, 1);
    EXPECT_EQ(in.pointer[2].kind, PointerInput::Up);

    finger(SDL_FINGERDOWN, 7, 0.25f, 0.5f);
    finger(SDL_FINGERDOWN, 8, 0.75f, 0.5f);  // a second finger is ignored
    // Lifting the ignored finger must not end the press of the first one, which is why its Up
    // comes between the first finger's Down and Up.
    finger(SDL_FINGERUP, 8, 0.75f, 0.5f);
    finger(SDL_FINGERUP, 7, 0.25f, 0.75f);
    ASSERT_TRUE(win->Poll(in));
    // Two entries, although the same FrameInput held three before: Poll() starts the list afresh
    // instead of adding to it.
    ASSERT_EQ(in.pointer.size(), 2u);
    EXPECT_EQ(in.pointer[0].kind, PointerInput::Down);
    EXPECT_NEAR(in.pointer[0].position.x, 270, 1);
    EXPECT_EQ(in.pointer[1].kind, PointerInput::Up);
    EXPECT_NEAR(in.pointer[1].position.y, 1440, 1);
}

TEST_F(WindowTest, LetterboxedWindowMapsBackToTheCanvas) {
    SDL_SetWindowSize(win->window(), 1080, 960);
    FrameInput in;
    // A resize arrives through the window system at some later time, so this polls for up to about
    // a second, until both the window and the renderer's viewport have the new width.
    for (int i = 0; i < 50; ++i) {
        win->Poll(in);
        int w = 0, h = 0;
        SDL_GetWindowSize(win->window(), &w, &h);
        if (w == 1080 && win->renderer().viewport().width == 1080) break;
        SDL_Delay(20);
    }
    int w = 0, h = 0;
    SDL_GetWindowSize(win->window(), &w, &h);
    if (w != 1080 || h != 960) GTEST_SKIP() << "window manager kept the size " << w << "x" << h;
    // At 1080x960 the height sets the scale to one half, so the picture is 540 pixels wide and
    // starts at x = 270. That makes (270, 0) the canvas origin, and (540, 480) becomes ((540 -
    // 270) * 2, 960).
    Vec2 a = win->WindowToCanvas(270, 0), b = win->WindowToCanvas(540, 480);
    EXPECT_NEAR(a.x, 0, 1);
    EXPECT_NEAR(a.y, 0, 1);
    EXPECT_NEAR(b.x, 540, 1);
    EXPECT_NEAR(b.y, 960, 1);
}

TEST_F(WindowTest, BackKeyFocusAndClose) {
    SDL_Event k{};
    k.type = SDL_KEYDOWN;
    k.key.keysym.sym = SDLK_ESCAPE;
    k.key.windowID = id();
    SDL_PushEvent(&k);
    FrameInput in;
    ASSERT_TRUE(win->Poll(in));
    EXPECT_TRUE(in.backKey);
    // The key press belongs to one frame: the next Poll() clears the flag, so a single press
    // cannot go back twice.
    ASSERT_TRUE(win->Poll(in));
    EXPECT_FALSE(in.backKey);

    // Losing the focus to another window is not going to the background; minimising is.
    windowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    win->Poll(in);
    EXPECT_EQ(win->appStateChange(), 0);
    windowEvent(SDL_WINDOWEVENT_MINIMIZED);
    win->Poll(in);
    EXPECT_EQ(win->appStateChange(), -1);
    // Reading the change also consumes it, so a caller has to act on the value it gets and cannot
    // ask for it again.
    EXPECT_EQ(win->appStateChange(), 0);
    windowEvent(SDL_WINDOWEVENT_RESTORED);
    win->Poll(in);
    EXPECT_EQ(win->appStateChange(), 1);

    SDL_Event q{};
    q.type = SDL_QUIT;
    SDL_PushEvent(&q);
    // A false return is how Poll() reports that the window is to be closed.
    EXPECT_FALSE(win->Poll(in));
}

TEST_F(WindowTest, TypedTextBackspaceAndEnterReachTheFrameAndTheFieldWithTheKeyboard) {
    auto key = [&](SDL_Keycode k, bool repeat = false) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = k;
        e.key.repeat = repeat ? 1 : 0;
        e.key.windowID = id();
        SDL_PushEvent(&e);
    };
    auto typed = [&](const char* t) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        e.text.windowID = id();
        // The event holds its text in a small fixed array, so the copy is bounded and terminated.
        std::snprintf(e.text.text, sizeof e.text.text, "%s", t);
        SDL_PushEvent(&e);
    };
    typed("Ab");
    typed("c\xC3\xA9");  // c, e acute
    key(SDLK_BACKSPACE);
    key(SDLK_BACKSPACE, true);  // held: repeats
    key(SDLK_RETURN);
    FrameInput in;
    ASSERT_TRUE(win->Poll(in));
    // The text of both events is joined in order. The backspaces are only counted and not applied
    // to it, so the frame still carries the characters that the field will take off.
    EXPECT_EQ(in.text, "Abc\xC3\xA9");
    EXPECT_EQ(in.backspaces, 2);
    EXPECT_TRUE(in.submit);
    EXPECT_FALSE(in.backKey);

    // The field with the keyboard takes it: the text, two characters off (the accented
    // one whole), then the end of editing with what is left.
    Object* o = scene.Create("field");
    auto* label = o->Add<Text>();
    auto* f = o->Add<InputField>();
    f->textComponent = label;
    std::string ended;
    f->onEndEdit = [&](const std::string& t) { ended = t; };
    f->ActivateInputField();
    InputSystem::instance().Dispatch(scene, in);
    // The accented letter takes two bytes in UTF-8. Removing two bytes would have left "Abc";
    // removing two characters leaves "Ab".
    EXPECT_EQ(ended, "Ab");
    EXPECT_FALSE(f->isFocused());
    EXPECT_EQ(label->text(), "Ab") << "no caret once the editing ended";
    // The input system is shared by the whole process, so its state is reset before this scene and
    // its field are gone.
    InputSystem::instance().Reset();
}

TEST_F(WindowTest, SharingPutsTheTextOnTheClipboard) {
    sdl::InstallDesktopHostActions();
    host::ShareText("I scored 1,234 in Block Puzzle!");
    char* clip = SDL_GetClipboardText();
    ASSERT_NE(clip, nullptr);
    EXPECT_STREQ(clip, "I scored 1,234 in Block Puzzle!");
    // SDL allocates the returned text, and the caller has to release it with SDL_free.
    SDL_free(clip);
    // The host actions are process-wide too; emptying them keeps later tests from reaching the
    // desktop ones.
    host::setActions({});
}

// A window whose first drawing left a picture out presents again on its own, once.
TEST_F(WindowTest, AFirstPresentThatLeftPicturesOutIsFollowedByOneWithThem) {
    res::RegisterDeferredSprite("Test/windowIcon", 8, 8, [] { return std::vector<std::uint32_t>(64, 0xFF0000FFu); });
    win->renderer().quickFirstDrawing = true;
    SpritePtr icon;
    {
        // Loading inside an open batch puts off the painting, and the braces close the batch
        // before the first present. At 100x100 units the icon is about 0.005 of the canvas, small
        // enough to be left out of a quick first drawing.
        res::PaintBatch batch;
        Object* o = scene.Create("icon");
        o->setSize({100, 100});
        o->Add<Image>()->setSprite(res::LoadSprite("Test/windowIcon"));
        icon = o->Get<Image>()->sprite();
    }
    EXPECT_TRUE(win->PresentIfChanged(scene));
    EXPECT_TRUE(icon->pixels.empty());
    EXPECT_TRUE(win->PresentIfChanged(scene)) << "the scene did not change, but the icon was left out";
    EXPECT_EQ(icon->pixels.size(), 64u);
    // The left-out icon has now been shown, so an unchanged scene is skipped again instead of
    // being presented for ever.
    EXPECT_FALSE(win->PresentIfChanged(scene));
}

TEST_F(WindowTest, PresentDrawsTheSceneAndSkipsUnchangedFrames) {
    if (!res::HasSprite("UI/hand")) RegisterGameArt();
    Object* o = scene.Create("sq");
    o->setSize({400, 400});
    o->Add<Image>()->setSprite(res::LoadSprite("Sprites/1"));
    EXPECT_TRUE(win->PresentIfChanged(scene));
    EXPECT_FALSE(win->PresentIfChanged(scene));
    win->renderer().Draw(scene);  // read back before a present, which may discard the buffer
    std::vector<std::uint32_t> px;
    int w = 0, h = 0;
    ASSERT_TRUE(win->renderer().ReadPixels(px, w, h));
    Rgb c = rgbOf(px[static_cast<size_t>((h / 2) * w + w / 2)]);
    EXPECT_GT(c.r, 180);
    EXPECT_LT(c.g, 120);
    // Moving an object counts as a change of the scene, so the window has to present again.
    o->setLocalPosition({10, 0});
    EXPECT_TRUE(win->PresentIfChanged(scene));
    EXPECT_TRUE(win->SavePNG(testing::TempDir() + "render_test_window.png"));
}

// Pictures loaded in a batch are painted when a drawing shows them, each once, and the
// ones nobody draws yet wait (hidden popups, screens not opened): a drawing hands over
// the pixels of what it shows and leaves the others outstanding; FinishPainting or the
// next load out of a batch hands over the rest.
TEST_F(RenderTest, ABatchPaintsWhatTheDrawingShowsAndTheRestLater) {
    // The painter keeps a copy of this struct, and the copies share one counter through the
    // pointer, so the test sees calls made inside the registry. The counter is atomic so that it
    // holds whichever thread paints.
    struct Counted {
        std::shared_ptr<std::atomic<int>> calls = std::make_shared<std::atomic<int>>(0);
        std::uint32_t colour;
    };
    const Counted shown{.colour = 0xFFFF0000u}, hidden{.colour = 0xFF00FF00u}, idle{.colour = 0xFF0000FFu};
    auto reg = [](const std::string& path, const Counted& c) {
        res::RegisterDeferredSprite(path, 8, 8, [c] {
            ++*c.calls;
            return std::vector<std::uint32_t>(64, c.colour);
        });
    };
    reg("Test/shown", shown);
    reg("Test/hidden", hidden);
    reg("Test/unused", idle);
    SpritePtr a, b;
    {
        res::PaintBatch batch;
        a = image("Test/shown", {0, 0}, {400, 400})->Get<Image>()->sprite();
        // The popup lies over the centre of the shown picture; were it drawn, the probe below
        // would read green instead of red.
        Object* popup = image("Test/hidden", {0, 0}, {200, 200});
        popup->SetActive(false);
        b = popup->Get<Image>()->sprite();
        EXPECT_TRUE(a->pixels.empty() && b->pixels.empty()) << "a batch paints nothing while it is open";
    }
    ASSERT_TRUE(res::PaintingOutstanding());
    canvas.Draw(scene);
    EXPECT_EQ(a->pixels.size(), 64u) << "the drawing waited for the picture it shows";
    EXPECT_TRUE(closeTo(canvas.pixel(270, 480), {1, 0, 0, 1}));
    EXPECT_TRUE(b->pixels.empty()) << "the hidden picture's pixels are not handed over by that drawing";
    EXPECT_TRUE(res::PaintingOutstanding());
    res::FinishPainting();
    EXPECT_EQ(b->pixels, std::vector<std::uint32_t>(64, 0xFF00FF00u));
    EXPECT_FALSE(res::PaintingOutstanding());
    EXPECT_EQ(shown.calls->load(), 1);
    EXPECT_EQ(hidden.calls->load(), 1);
    EXPECT_EQ(idle.calls->load(), 0) << "a picture never loaded is never painted";
    canvas.Draw(scene);
    EXPECT_EQ(shown.calls->load(), 1) << "painted once";
}

// A page's first drawing (quickFirstDrawing) waits only for the pictures drawn over a
// sixteenth of the canvas or more: a small one not painted yet is left out of it and
// reported as left, and the next drawing paints and shows it. Drawings after the first
// wait for every picture they show again, small ones included.
TEST_F(RenderTest, AQuickFirstDrawingLeavesTheSmallPicturesToTheNextOne) {
    auto reg = [](const std::string& path, std::uint32_t colour) {
        res::RegisterDeferredSprite(path, 8, 8, [colour] { return std::vector<std::uint32_t>(64, colour); });
    };
    reg("Test/backdrop", 0xFFFF0000u);
    reg("Test/icon", 0xFF0000FFu);
    reg("Test/laterIcon", 0xFF00FF00u);
    canvas.renderer().quickFirstDrawing = true;
    SpritePtr big, small;
    {
        res::PaintBatch batch;
        // A sixteenth of 1080 * 1920 is 129,600 square units. The backdrop has 360,000 and the
        // icon 10,000, so they fall clearly on either side of the limit.
        big = image("Test/backdrop", {0, 400}, {600, 600})->Get<Image>()->sprite();  // 0.17 of the canvas
        small = image("Test/icon", {0, -500}, {100, 100})->Get<Image>()->sprite();   // 0.005
    }
    canvas.Draw(scene);
    EXPECT_EQ(big->pixels.size(), 64u);
    EXPECT_TRUE(closeTo(canvas.pixel(270, 280), {1, 0, 0, 1}));
    EXPECT_TRUE(small->pixels.empty()) << "the small picture is left to the next drawing";
    EXPECT_FALSE(closeTo(canvas.pixel(270, 730), {0, 0, 1, 1}));
    EXPECT_TRUE(canvas.renderer().picturesLeft());
    canvas.Draw(scene);
    EXPECT_EQ(small->pixels.size(), 64u);
    EXPECT_TRUE(closeTo(canvas.pixel(270, 730), {0, 0, 1, 1})) << "the next drawing shows it";
    EXPECT_FALSE(canvas.renderer().picturesLeft());
    SpritePtr later;
    {
        res::PaintBatch batch;
        // As small as the icon that was left out before, yet it has to appear in the very next
        // drawing, because the canvas has had its first drawing by now.
        later = image("Test/laterIcon", {300, -500}, {100, 100})->Get<Image>()->sprite();
    }
    canvas.Draw(scene);
    EXPECT_EQ(later->pixels.size(), 64u);
    EXPECT_TRUE(closeTo(canvas.pixel(420, 730), {0, 1, 0, 1}));
    EXPECT_FALSE(canvas.renderer().picturesLeft());
}
