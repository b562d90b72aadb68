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
Object* image(Object* parent, const std::string& name, const std::string& spritePath, Vec2 size, Vec2 pos,
              Color color) {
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
                Color color) {
    Object* o = eng::Scene::current().Create(name, parent);
    o->setSize(size);
    o->setLocalPosition(pos);
    auto* t = o->Add<eng::Text>();
    t->fontSize = fontSize;
    t->setText(value);
    t->setColor(color);
    t->outline = Palette::kTextShadow;
    t->maxLines = 0;  // as many lines as its box holds, where one would not fit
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
                Color color) {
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
    return iconButton(parent, d.name, d.label, d.size, d.pos, d.color, d.icon);
}

namespace {
// The width the label of `o` needs beyond its box at its wanted size, on one line (0: it
// fits, or the text is plain, or nothing measures it).
float lacks(const Object& o, float ownLabelWidth) {
    const Object* labelObj = o.Find("Label");
    const eng::Text* label = labelObj ? labelObj->Get<eng::Text>() : nullptr;
    const eng::TextMetrics* m = eng::GetTextMetrics();
    if (!label || !m || labelObj->parent() != &o) return 0;
    const float wanted = label->wantedSize();
    const std::string& shown = label->text();
    if (wanted <= label->fontSize || shown.find('\n') != std::string::npos) return 0;
    return std::max(0.f, m->width(shown, label->bold) / 100.f * wanted - ownLabelWidth);
}
}  // namespace

void TextRoom::Fit() {
    Object& o = object();
    Object* labelObj = o.Find("Label");
    eng::Text* label = labelObj ? labelObj->Get<eng::Text>() : nullptr;
    if (!label || labelObj->parent() != &o) return;
    if (o.size() != applied_) {
        // First fit, or its code gave it a new size: that is its own now.
        own_ = o.size();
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
    // A column of buttons of one width (its siblings of the same width over and under
    // it) keeps one width: the room the longest label among them lacks.
    float more = lacks(o, ownLabel_.x);
    std::string key = label->text();
    const Vec2 at = o.localPosition();
    if (const Object* parent = o.parent())
        for (const auto& child : parent->children()) {
            const Object* s = child.get();
            const auto* peer = s->Get<TextRoom>();
            if (s == &o || !peer || !s->activeSelf() || std::fabs(peer->own_.x - own_.x) > 1 ||
                std::fabs(s->localPosition().x - at.x) > 1)
                continue;
            more = std::max(more, lacks(*s, peer->ownLabel_.x));
            if (const Object* l = s->Find("Label"))
                if (const auto* t = l->Get<eng::Text>()) key += "\n" + t->text();
        }
    key += "\n" + std::to_string(label->wantedSize());
    if (key == fitKey_) return;
    fitKey_ = key;
    const float width = more > 0 ? std::max(own_.x, std::min(own_.x + more, room())) : own_.x;
    more = width - own_.x;
    o.setSize({width, own_.y});
    // The label widens with it; what sits at either side of it keeps to its end.
    size_t i = 0;
    for (const auto& c : o.children()) {
        if (i >= ownChildren_.size()) break;
        const float x = ownChildren_[i++];
        if (c.get() == labelObj) labelObj->setSize({ownLabel_.x + more, ownLabel_.y});
        else if (std::fabs(x) > 1) c->setLocalPosition({x + (x < 0 ? -more / 2 : more / 2), c->localPosition().y});
    }
    applied_ = o.size();
}

float TextRoom::room() const {
    const Object& o = object();
    const Vec2 at = o.localPosition();
    const float half = own_.x / 2, halfH = own_.y / 2;
    // Its parent's edge (the canvas's for a parent without a size).
    const Object* parent = o.parent();
    const float parentWidth = parent && parent->size().x > 0 ? parent->size().x : 1080;
    float most = parentWidth * (0.5f - kMargin) - std::fabs(at.x);
    if (!parent) return std::max(own_.x, 2 * most);
    // The neighbours of its row: a shown sibling beside it (one under or over it is a
    // background or a decoration, and sets no limit).
    for (const auto& child : parent->children()) {
        const Object* s = child.get();
        if (s == &o || !s->activeSelf()) continue;
        const auto* room = s->Get<TextRoom>();
        const Vec2 sSize = room && room->own_.x >= 0 ? room->own_ : s->size();
        if (sSize.x <= 0 || sSize.y <= 0 || (!s->Get<eng::Image>() && !s->Get<eng::Text>())) continue;
        const Vec2 sAt = s->localPosition();
        if (std::fabs(sAt.y - at.y) >= halfH + sSize.y / 2) continue;  // another row
        const float free = std::fabs(sAt.x - at.x) - half - sSize.x / 2;
        if (free < 0) continue;  // overlaps it
        most = std::min(most, half + (room ? free / 2 - kGap / 2 : free - kGap));
    }
    return std::max(own_.x, 2 * most);
}
}  // namespace ui
