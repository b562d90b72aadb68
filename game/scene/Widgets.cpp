// The widgets every screen is built of: an image, a label, a button, in the game's one
// look (the text shadow, the round button). Depends on the art and the palette.
#include "game/scene/Widgets.hpp"

#include <algorithm>

#include "engine/res.hpp"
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
    return t;
}
eng::Button* button(Object* parent, const std::string& name, const std::string& label, Vec2 size, Vec2 pos,
                    Color color) {
    Object* o = image(parent, name, "UI/button", size, pos, color);
    o->Get<eng::Image>()->raycastTarget = true;
    o->Get<eng::Image>()->cornerRadius = size.y / 2;
    if (!label.empty()) text(o, "Label", label, static_cast<int>(size.y * 0.42f), size, {0, 0});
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
         {std::max(size.y, size.x - 0.4f * size.y), size.y}, {0, 0});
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
}  // namespace ui
