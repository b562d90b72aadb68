// The widgets every screen is built of: an image, a label (a text or a tag of the
// language files), a button with its label. Each made object is a child of `parent` at
// `pos` (its centre, in layout units from the parent's centre) with the size `size`.
//
// Builder code names a widget's setup by its fields, the rest left at their defaults
// (the defaults of every widget are here, and a layout file's objects share them):
//   ui::image(card, {.name = "Star", .sprite = "UI/star", .size = {64, 64}, .pos = {-320, 140}, .color = kGold});
//   ui::text(card, {.name = "Title", .tag = ui::tr("level.complete"), .fontSize = 80, .size = {820, 120}});
//   ui::button(p, {.name = "BtnOk", .label = ui::tr("skill.ok"), .size = {400, 130}, .color = kGreen});
// Every widget made in code and every object of a layout file (game/scene/Layouts.hpp)
// goes through these three.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "engine/components.hpp"

namespace ui {
eng::SpritePtr sprite(const std::string& path);  // null when the art has no such sprite

// A text the player reads: a tag of assets/lang/*.json and the values of its {0}, {1}...
struct Tr {
    std::string tag;
    std::vector<std::string> args;
};
inline Tr tr(std::string tag, std::vector<std::string> args = {}) { return {std::move(tag), std::move(args)}; }
// An image: a sprite (none: a plain rectangle of its colour) tinted by `color`.
struct ImageDef {
    std::string name{};
    std::string sprite{};  // a sprite path; "" for none
    eng::Vec2 size{100, 100};
    eng::Vec2 pos{0, 0};
    eng::Color color = eng::kWhite;
    bool touch = false;  // takes touches: nothing below it hears them
    float radius = -1;   // its corner radius; negative: the sprite's own
};
eng::Object* image(eng::Object* parent, const ImageDef& def);

// A label: a text of the language files by tag, or (with no tag) a value shown as it is.
struct TextDef {
    std::string name{};
    Tr tag{};
    std::string value{};
    int fontSize = 40;
    eng::Vec2 size{100, 100};
    eng::Vec2 pos{0, 0};
    eng::Color color = eng::kWhite;
    std::optional<eng::Color> outline{};  // its own outline; the widgets' soft shadow without
    eng::Text::Align align = eng::Text::Align::Center;
};
eng::Text* text(eng::Object* parent, const TextDef& def);

// A round button with its label (none when the label's tag and value are empty) and,
// when the art has it, its icon at the label's left (in its middle without a label).
struct ButtonDef {
    std::string name{};
    Tr label{};
    std::string value{};  // with no tag: a label shown as it is, across the whole button, with no icon
    eng::Vec2 size{100, 100};
    eng::Vec2 pos{0, 0};
    eng::Color color = eng::kWhite;
    std::string icon{};  // a sprite at the label's left (in the middle without a label)
};
eng::Button* button(eng::Object* parent, const ButtonDef& def);

// A box that makes room for its label's one line of large text (its child "Label", or its
// own text): a row of such boxes (side by side in one parent) takes what its lacking
// labels need from the free room at its ends (to its parent's margin, a small gap from a
// box beside it that does not make room) and then from what the others' labels spare,
// each keeping the gaps between them; a column of boxes of one width widens as one. With
// plain text, or when every label fits, each keeps its own size and place. Its label
// widens with it; what sits left or right of its middle (an icon, a state chip) keeps to
// its end. A label that may wrap, in a box tall enough for two lines, needs no room. The
// widgets add one to every label and button;
// the font's measures come from engine/textlayout.hpp (none: it keeps its size).
class TextRoom : public eng::Component {
public:
    TextRoom() : eng::Component(true) {}
    void OnEnable() override { Fit(); }
    void Update() override {
        if (!settled()) Fit();
    }
    double idleFor() const override { return 1e9; }  // it acts only on a frame run anyway
    void Fit();
    // Its own size (the one it was given; taken again when its code sets another).
    eng::Vec2 ownSize() const { return own_; }
    // Gives the box back its own size and place (its label's and its children's too),
    // before its code sets another: what is set then is its own.
    void Undo();
    static constexpr float kGap = 16;        // layout units
    static constexpr float kMargin = 0.08f;  // of its parent's width (a popup's frame)

private:
    // A fit now would change nothing: its last fit was for plain text, no large text is
    // asked for, its size and place are as that fit left them and it has no child it has
    // not seen (one gone changes nothing); or it has
    // neither children nor a label; or it is a button's label (no children, under the
    // same parent), which its button sizes.
    bool settled() const;
    enum class Quiet { No, NoLabel, ButtonLabel } quiet_ = Quiet::No;
    std::size_t quietComponents_ = 0;           // NoLabel: its components then
    const eng::Object* quietParent_ = nullptr;  // ButtonLabel: its parent then
    eng::Vec2 own_{-1, -1}, ownAt_{0, 0}, ownLabel_{0, 0};
    std::vector<float> ownChildren_;  // their own x
    eng::Vec2 applied_{-1, -1}, appliedAt_{0, 0};
    std::string fitKey_;  // what the last fit was made for
};

// A place of its own for large text, given by its screen's layout: with the option on,
// the object takes these (its centre, its size, the lines of its text; its label's
// centre, size and lines); with it off, what it was made with. What sits left or right
// of a button's middle (an icon, a chip) keeps to its end, as with TextRoom. Set before
// the object is first enabled; the rest of the screen's layout is the code's.
class LargeTextPlace : public eng::Component {
public:
    LargeTextPlace() : eng::Component(true) {}
    std::optional<eng::Vec2> pos, size, labelPos, labelSize;
    int lines = 0, labelLines = 0;  // 0: as made
    // (Applied on its frames, not when added: its places are set after that.)
    void Update() override { Apply(); }
    double idleFor() const override { return 1e9; }  // it acts only on a frame run anyway
    void Apply();

private:
    int on_ = -1;  // the look it has: 0 plain, 1 large; -1 none yet
    eng::Vec2 plainPos_, plainSize_, plainLabelPos_, plainLabelSize_;
    int plainLines_ = 0, plainLabelLines_ = 0;
    std::vector<float> plainChildren_;  // their own x
};

// A label cut with an ellipsis to its box's width when large text would draw it smaller
// than it should (a player's name in a list): its code sets the whole text, this shows
// as much of it as fits, again whenever the text, the box or the option changes. With
// plain text it shows the text as set.
class CutToFit : public eng::Component {
public:
    CutToFit() : eng::Component(true) {}
    void Update() override;
    double idleFor() const override { return 1e9; }

private:
    std::string whole_, shown_, key_;
};

// A row of round buttons with captions under them (each child's text "Caption"), spaced
// by its captions with large text: each button takes the width of its caption's one line
// at its larger size (at least its own width and `gap` more), the row centred in its
// place, squeezed evenly when that is wider than `width` less a gap at each end. With plain text, or nothing to measure
// with, every button keeps its place.
class CaptionRow : public eng::Component {
public:
    CaptionRow() : eng::Component(true) {}
    float gap = 24;
    float width = 1080;                // the room it has: its own width, or the canvas's
    void Update() override { Fit(); }  // (on its frames: its gap is set after it is added)
    double idleFor() const override { return 1e9; }
    void Fit();

private:
    std::string key_;  // what the last fit was made for
    std::vector<float> plainX_, plainCaptionW_;
};
}  // namespace ui
