// The widgets every screen is built of: an image, a label, a button, in the game's one
// look (the text shadow, the round button). Depends on the art and the palette.
#include "game/scene/Widgets.hpp"

#include <algorithm>
#include <cmath>

#include "engine/res.hpp"
#include "engine/textlayout.hpp"
#include "game/scene/Palette.hpp"

using eng::Color;
using eng::Object;
using eng::Vec2;

namespace ui {
eng::SpritePtr sprite(const std::string& path) {
    return eng::res::HasSprite(path) ? eng::res::LoadSprite(path) : nullptr;
}
namespace {
// The forms the setups below are made of.
Object* image(Object* parent, const std::string& name, const std::string& spritePath, Vec2 size, Vec2 pos,
              Color color = eng::kWhite) {
    Object* o = eng::Scene::current().Create(name, parent);
    o->setSize(size);
    o->setLocalPosition(pos);
    auto* img = o->Add<eng::Image>();
    img->setSprite(spritePath.empty() ? nullptr : sprite(spritePath));
    img->setColor(color);
    img->raycastTarget = false;
    return o;
}
eng::Text* text(Object* parent, const std::string& name, const std::string& value, int fontSize, Vec2 size, Vec2 pos,
                Color color = eng::kWhite) {
    Object* o = eng::Scene::current().Create(name, parent);
    o->setSize(size);
    o->setLocalPosition(pos);
    auto* t = o->Add<eng::Text>();
    t->fontSize = fontSize;
    t->setText(value);
    t->setColor(color);
    t->outline = Palette::kTextShadow;
    t->maxLines = 0;  // as many lines as its box holds, where one would not fit
    o->Add<TextRoom>();
    return t;
}
eng::Button* button(Object* parent, const std::string& name, const std::string& label, Vec2 size, Vec2 pos,
                    Color color) {
    Object* o = image(parent, name, "UI/button", size, pos, color);
    o->Get<eng::Image>()->raycastTarget = true;
    o->Get<eng::Image>()->cornerRadius = size.y / 2;
    if (!label.empty()) text(o, "Label", label, static_cast<int>(size.y * 0.42f), size, {0, 0})->maxLines = 1;
    o->Add<TextRoom>();
    return o->Add<eng::Button>();
}
eng::Text* text(Object* parent, const std::string& name, const Tr& value, int fontSize, Vec2 size, Vec2 pos,
                Color color = eng::kWhite) {
    eng::Text* t = text(parent, name, std::string(), fontSize, size, pos, color);
    t->setTag(value.tag, value.args);
    return t;
}
eng::Button* button(Object* parent, const std::string& name, const Tr& label, Vec2 size, Vec2 pos, Color color) {
    eng::Button* b = button(parent, name, std::string(), size, pos, color);
    // A margin at each end: a long (or large) text is drawn smaller before it meets them.
    text(b->gameObject(), "Label", label, static_cast<int>(size.y * 0.42f),
         {std::max(size.y, size.x - 0.4f * size.y), size.y}, {0, 0})
        ->maxLines = 1;  // a button's label keeps to one line
    return b;
}
eng::Button* iconButton(Object* parent, const std::string& name, const Tr& label, Vec2 size, Vec2 pos, Color c,
                        const std::string& icon) {
    auto* b = label.tag.empty() ? button(parent, name, std::string(), size, pos, c)
                                : button(parent, name, label, size, pos, c);
    if (!icon.empty() && sprite(icon)) {
        float side = size.y * 0.62f;
        float x = label.tag.empty() ? 0 : -size.x / 2 + size.y * 0.55f;
        image(b->gameObject(), "Icon", icon, {side, side}, {x, 0});
        // The label keeps clear of the icon: its box runs from just right of the icon to
        // the button's rounded end (a long word is drawn smaller there, not over the icon).
        if (!label.tag.empty())
            if (Object* l = b->gameObject()->Find("Label")) {
                const float from = -size.x / 2 + size.y * 1.0f, to = size.x / 2 - size.y * 0.3f;
                l->setLocalPosition({(from + to) / 2, 0});
                l->setSize({to - from, l->size().y});
            }
    }
    return b;
}
}  // namespace

Object* image(Object* parent, const ImageDef& d) {
    Object* o = image(parent, d.name, d.sprite, d.size, d.pos, d.color);
    auto* img = o->Get<eng::Image>();
    img->raycastTarget = d.touch;
    if (d.radius >= 0) img->cornerRadius = d.radius;
    return o;
}
eng::Text* text(Object* parent, const TextDef& d) {
    eng::Text* t = d.tag.tag.empty() ? text(parent, d.name, d.value, d.fontSize, d.size, d.pos, d.color)
                                     : text(parent, d.name, d.tag, d.fontSize, d.size, d.pos, d.color);
    if (d.outline) t->outline = *d.outline;
    if (d.align != eng::Text::Align::Center) t->align = d.align;
    return t;
}
eng::Button* button(Object* parent, const ButtonDef& d) {
    if (d.label.tag.empty() && !d.value.empty()) return button(parent, d.name, d.value, d.size, d.pos, d.color);
    return iconButton(parent, d.name, d.label, d.size, d.pos, d.color, d.icon);
}

namespace {
// The label a box makes room for: its child "Label", or its own text.
eng::Text* labelOf(const Object& o) {
    for (const auto& c : o.children())
        if (c->name() == "Label")
            if (auto* t = c->Get<eng::Text>()) return t;
    return o.Get<eng::Text>();
}
// What the label of `o` lacks (> 0) or has to spare (< 0) in a box `width` wide at its
// larger size, on one line; 0 with plain text, a text of several lines, a label that
// wraps in a box tall enough for two lines, or nothing to measure it.
float room(const Object& o, float width, float height) {
    const eng::Text* label = labelOf(o);
    const eng::TextMetrics* m = eng::GetTextMetrics();
    if (!label || !m) return 0;
    const float wanted = label->wantedSize();
    const std::string& shown = label->text();
    if (wanted <= label->fontSize || shown.empty() || shown.find('\n') != std::string::npos) return 0;
    if (label->maxLines != 1 && height >= 2 * m->lineSkip(label->bold) / 100.f * wanted) return 0;
    return m->width(shown, label->bold) / 100.f * wanted - width;
}
// A box with more on it than its label (an icon, a glyph beside it) spares none of its
// width: narrower, what sits at its ends would come over the label.
float spareless(const Object& o, float need) {
    if (need >= 0) return need;
    const eng::Text* label = labelOf(o);
    for (const auto& c : o.children())
        if (c->activeSelf() && (!label || c.get() != label->gameObject())) return 0;
    return need;
}
}  // namespace

bool TextRoom::settled() const {
    const Object& o = object();
    switch (quiet_) {
        case Quiet::NoLabel: return o.children().empty() && o.components().size() == quietComponents_;
        case Quiet::ButtonLabel: return o.children().empty() && o.parent() == quietParent_ && o.name() == "Label";
        case Quiet::No: break;
    }
    return eng::Text::sizeScale <= 1.f && fitKey_ == "plain" && o.size() == applied_ &&
           o.localPosition() == appliedAt_ && o.children().size() <= ownChildren_.size();
}

void TextRoom::Fit() {
    Object& o = object();
    quiet_ = Quiet::No;
    eng::Text* label = labelOf(o);
    if (!label) {
        if (o.children().empty()) {
            quiet_ = Quiet::NoLabel;
            quietComponents_ = o.components().size();
        }
        return;
    }
    Object* labelObj = label->gameObject();
    // A button's label is sized by the button's own room.
    if (labelObj == &o && o.name() == "Label" && o.parent() && o.parent()->Get<TextRoom>()) {
        if (o.children().empty()) {
            quiet_ = Quiet::ButtonLabel;
            quietParent_ = o.parent();
        }
        return;
    }
    if (o.size() != applied_ || o.localPosition() != appliedAt_) {
        // First fit, or its code gave it a new size or place: those are its own now.
        own_ = o.size();
        ownAt_ = o.localPosition();
        ownLabel_ = labelObj->size();
        ownChildren_.clear();
        for (const auto& c : o.children()) ownChildren_.push_back(c->localPosition().x);
        fitKey_.clear();
    }
    // A child added since (a chip, an icon) is in its own place.
    for (size_t i = ownChildren_.size(); i < o.children().size(); ++i) {
        ownChildren_.push_back(o.children()[i]->localPosition().x);
        fitKey_.clear();
    }
    const bool large = label->wantedSize() > label->fontSize;
    if (!large && fitKey_ == "plain") return;
    // The row: it and the boxes beside it that make room too, left to right; its column:
    // the boxes of its width over and under it.
    struct Member {
        const Object* o;
        Vec2 size, at;
        float labelW, need;  // need: > 0 lacks, < 0 spares
    };
    std::vector<Member> row;
    auto own = [](const Object& x, const TextRoom* r) {
        const bool taken = r && r->own_.x >= 0;
        const eng::Text* l = labelOf(x);
        return Member{&x, taken ? r->own_ : x.size(), taken ? r->ownAt_ : x.localPosition(),
                      taken ? r->ownLabel_.x : (l ? l->gameObject()->size().x : 0), 0};
    };
    Member self = own(o, this);
    self.need = spareless(o, room(o, self.labelW, ownLabel_.y));
    std::string key = large ? label->text() + "\n" + std::to_string(label->wantedSize()) : "plain";
    const Object* parent = o.parent();
    if (large && parent)
        for (const auto& child : parent->children()) {
            const Object* sib = child.get();
            const auto* peer = sib->Get<TextRoom>();
            if (sib == &o || !peer || !sib->activeSelf() || !labelOf(*sib)) continue;
            Member m = own(*sib, peer);
            m.need = spareless(*sib, room(*sib, m.labelW, m.size.y));
            // (and its own size: a neighbour given another place refits the row)
            key += "\n" + labelOf(*sib)->text() + " " + std::to_string(m.size.x) + "x" + std::to_string(m.size.y) +
                   " " + std::to_string(m.at.x) + "," + std::to_string(m.at.y) + " " +
                   std::to_string(labelOf(*sib)->maxLines);
            if (std::fabs(m.size.x - self.size.x) <= 1 && std::fabs(m.at.x - self.at.x) <= 1)
                self.need = std::max(self.need, m.need);  // the column
            else if (std::fabs(m.at.y - self.at.y) < (m.size.y + self.size.y) / 2 &&
                     std::fabs(m.at.x - self.at.x) >= (m.size.x + self.size.x) / 2)
                row.push_back(m);
        }
    if (key == fitKey_) return;
    fitKey_ = key;
    row.push_back(self);
    std::sort(row.begin(), row.end(), [](const Member& a, const Member& b) { return a.at.x < b.at.x; });
    float lacking = 0, spare = 0;
    for (const Member& m : row) (m.need > 0 ? lacking : spare) += std::fabs(m.need);
    float width = self.size.x, x = self.at.x;
    if (lacking > 0) {
        // The free room at the row's ends: to its parent's margin, to a box beside it
        // that does not make room (a background under it sets no limit).
        const float left = row.front().at.x - row.front().size.x / 2, right = row.back().at.x + row.back().size.x / 2;
        const float edge = (parent && parent->size().x > 0 ? parent->size().x : 1080) * (0.5f - kMargin);
        float toLeft = std::max(0.f, left + edge), toRight = std::max(0.f, edge - right);
        if (parent)
            for (const auto& child : parent->children()) {
                const Object* sib = child.get();
                if (!sib->activeSelf() || sib->Get<TextRoom>() || sib->size().x <= 0 ||
                    (!sib->Get<eng::Image>() && !sib->Get<eng::Text>()))
                    continue;
                const Vec2 at = sib->localPosition(), size = sib->size();
                if (std::fabs(at.y - self.at.y) >= (size.y + self.size.y) / 2) continue;  // another row
                // One whose middle is past an end (an icon at a label's side) bounds it.
                if (at.x < left) toLeft = std::min(toLeft, std::max(0.f, left - at.x - size.x / 2 - kGap));
                if (at.x > right) toRight = std::min(toRight, std::max(0.f, at.x - size.x / 2 - right - kGap));
            }
        // What the lacking ones get: the ends' room first, then what the others spare.
        const float ends = toLeft + toRight, given = std::min(lacking, ends + spare);
        const float fromEnds = std::min(given, ends), fromSpare = given - fromEnds;
        float at = left - (ends > 0 ? fromEnds * toLeft / ends : 0);
        for (size_t i = 0; i < row.size(); ++i) {
            const Member& m = row[i];
            const float w =
                m.size.x + (m.need > 0 ? m.need * given / lacking : (spare > 0 ? m.need * fromSpare / spare : 0));
            if (m.o == &o) width = w, x = at + w / 2;
            if (i + 1 < row.size()) at += w + (row[i + 1].at.x - row[i + 1].size.x / 2) - (m.at.x + m.size.x / 2);
        }
    }
    const float more = width - own_.x;
    o.setSize({width, own_.y});
    o.setLocalPosition({x, ownAt_.y});
    // The label widens with it; what sits at either side of it keeps to its end.
    size_t i = 0;
    for (const auto& c : o.children()) {
        if (i >= ownChildren_.size()) break;
        const float cx = ownChildren_[i++];
        if (c.get() == labelObj) labelObj->setSize({ownLabel_.x + more, ownLabel_.y});
        else if (std::fabs(cx) > 1) c->setLocalPosition({cx + (cx < 0 ? -more / 2 : more / 2), c->localPosition().y});
    }
    applied_ = o.size();
    appliedAt_ = o.localPosition();
}

namespace {
Object* labelObjectOf(Object& o) {
    for (const auto& c : o.children())
        if (c->name() == "Label" && c->Get<eng::Text>()) return c.get();
    return nullptr;
}
}  // namespace

void TextRoom::Undo() {
    Object& o = object();
    if (own_.x >= 0 && o.size() == applied_ && o.localPosition() == appliedAt_) {
        eng::Text* label = labelOf(o);
        o.setSize(own_);
        o.setLocalPosition(ownAt_);
        size_t i = 0;
        for (const auto& c : o.children()) {
            if (i >= ownChildren_.size()) break;
            const float cx = ownChildren_[i++];
            if (label && c.get() == label->gameObject()) c->setSize(ownLabel_);
            else c->setLocalPosition({cx, c->localPosition().y});
        }
    }
    applied_ = {-1, -1};
    fitKey_.clear();
}

void LargeTextPlace::Apply() {
    const int on = eng::Text::sizeScale > 1 ? 1 : 0;
    if (on == on_) return;
    Object& o = object();
    // What it and its children were given, before any room was made for large text.
    if (auto* room = o.Get<TextRoom>()) room->Undo();
    for (const auto& c : o.children())
        if (auto* room = c->Get<TextRoom>()) room->Undo();
    Object* label = labelObjectOf(o);
    eng::Text* text = o.Get<eng::Text>();
    if (on_ < 0) {
        plainPos_ = o.localPosition();
        plainSize_ = o.size();
        if (text) plainLines_ = text->maxLines;
        if (label) {
            plainLabelPos_ = label->localPosition();
            plainLabelSize_ = label->size();
            plainLabelLines_ = label->Get<eng::Text>()->maxLines;
        }
        plainChildren_.clear();
        for (const auto& c : o.children()) plainChildren_.push_back(c->localPosition().x);
        if (!on) {
            on_ = on;
            return;
        }
    }
    on_ = on;
    const Vec2 size = on && this->size ? *this->size : plainSize_;
    o.setSize(size);
    o.setLocalPosition(on && pos ? *pos : plainPos_);
    if (text) text->maxLines = on && lines ? lines : plainLines_;
    const float more = size.x - plainSize_.x;
    size_t i = 0;
    for (const auto& c : o.children()) {
        if (i >= plainChildren_.size() || (!this->size || this->size->x == plainSize_.x)) break;
        const float cx = plainChildren_[i++];
        // The label; one with a place of its own, or that makes its own room.
        if (c.get() == label || c->Get<LargeTextPlace>() || c->Get<TextRoom>()) continue;
        if (std::fabs(cx) > 1) c->setLocalPosition({cx + (cx < 0 ? -more / 2 : more / 2), c->localPosition().y});
    }
    if (label) {
        label->setLocalPosition(on && labelPos ? *labelPos : plainLabelPos_);
        label->setSize(on && labelSize ? *labelSize
                       : on            ? Vec2{plainLabelSize_.x + more, plainLabelSize_.y}
                                       : plainLabelSize_);
        label->Get<eng::Text>()->maxLines = on && labelLines ? labelLines : plainLabelLines_;
    }
    scene().markDirty();
}

void CutToFit::Update() {
    auto* t = object().Get<eng::Text>();
    if (!t) return;
    if (t->text() != shown_) whole_ = t->text();  // its code set another
    const eng::TextMetrics* m = eng::GetTextMetrics();
    const float wanted = t->wantedSize(), room = object().size().x;
    const std::string key = whole_ + "\n" + std::to_string(wanted) + " " + std::to_string(room);
    if (key == key_ && t->text() == shown_) return;
    key_ = key;
    std::string cut = whole_;
    if (m && wanted > t->fontSize && room > 0) {
        // What the renderer would still draw at its one-line least (engine/textlayout.hpp).
        auto fits = [&](const std::string& s) { return m->width(s, t->bold) / 100.f * wanted * 0.9f <= room; };
        const std::string dots = "\u2026";
        std::string base = whole_;
        if (base.size() >= dots.size() && base.compare(base.size() - dots.size(), dots.size(), dots) == 0)
            base.resize(base.size() - dots.size());
        while (!fits(cut) && !base.empty()) {
            // Whole characters only: the last one's continuation bytes, then its lead.
            while (!base.empty() && (static_cast<unsigned char>(base.back()) & 0xC0) == 0x80) base.pop_back();
            if (!base.empty()) base.pop_back();
            while (!base.empty() && base.back() == ' ') base.pop_back();
            cut = base + dots;
        }
    }
    shown_ = cut;
    if (t->text() != cut) t->setText(cut);
}

void CaptionRow::Fit() {
    Object& o = object();
    struct Member {
        Object* button;
        Object* caption;
    };
    std::vector<Member> row;
    for (const auto& c : o.children()) {
        if (!c->activeSelf()) continue;
        Object* cap = c->Find("Caption");
        if (cap && cap->Get<eng::Text>()) row.push_back({c.get(), cap});
    }
    if (plainX_.size() != row.size()) {
        // First fit: the places it was made with.
        plainX_.clear();
        plainCaptionW_.clear();
        for (const Member& m : row) {
            plainX_.push_back(m.button->localPosition().x);
            plainCaptionW_.push_back(m.caption->size().x);
        }
        key_.clear();
    }
    const eng::TextMetrics* metrics = eng::GetTextMetrics();
    const bool large = eng::Text::sizeScale > 1 && metrics;
    std::string key = large ? "large" : "plain";
    for (const Member& m : row) {
        const eng::Text* t = m.caption->Get<eng::Text>();
        if (large) key += "\n" + t->text() + " " + std::to_string(t->wantedSize());
    }
    if (key == key_) return;
    const bool first = key_.empty();
    key_ = key;
    if (first && !large) return;  // as it was made
    std::vector<float> widths;
    float total = 0;
    for (size_t i = 0; i < row.size(); ++i) {
        float w = plainCaptionW_[i];
        if (large) {
            const eng::Text* t = row[i].caption->Get<eng::Text>();
            w = std::max({row[i].button->size().x + gap, plainCaptionW_[i],
                          metrics->width(t->text(), t->bold) / 100.f * t->wantedSize() + gap});
        }
        widths.push_back(w);
        total += w;
    }
    const float room = width - 2 * gap;
    const float squeeze = large && total > room ? room / total : 1;
    float at = -total * squeeze / 2;
    for (size_t i = 0; i < row.size(); ++i) {
        Object* b = row[i].button;
        const float w = widths[i] * squeeze;
        b->setLocalPosition({large ? at + w / 2 : plainX_[i], b->localPosition().y});
        row[i].caption->setSize({large ? w - gap / 2 : plainCaptionW_[i], row[i].caption->size().y});
        at += w;
    }
    eng::Scene::current().markDirty();
}
}  // namespace ui
