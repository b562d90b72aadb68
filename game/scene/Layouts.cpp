// The loader of the screens' layouts.
#include "game/scene/Layouts.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/files.hpp"
#include "engine/paint.hpp"
#include "game/scene/Palette.hpp"

using eng::Object;
using nlohmann::json;

namespace layout {

namespace {

constexpr float kMaxSpan = 8000;  // sizes and positions, in layout units
constexpr int kMaxFont = 400;
constexpr int kMaxDots = 1000;  // a burst's dots

[[noreturn]] void fault(const std::string& where, const std::string& what) {
    throw std::runtime_error(where + ": " + what);
}

float number(const json& v, const std::string& where, float lo, float hi) {
    if (!v.is_number()) fault(where, "not a number");
    const double d = v.get<double>();
    if (!std::isfinite(d) || d < lo || d > hi)
        fault(where, v.dump() + " is out of range (" + std::to_string(static_cast<int>(lo)) + " to " +
                         std::to_string(static_cast<int>(hi)) + ")");
    return static_cast<float>(d);
}

eng::Vec2 pair(const json& v, const std::string& where, const char* what, float lo, float hi) {
    if (!v.is_array() || v.size() != 2) fault(where, std::string("not a ") + what + " pair");
    return {number(v[0], where + "[0]", lo, hi), number(v[1], where + "[1]", lo, hi)};
}

std::string text(const json& v, const std::string& where) {
    if (!v.is_string()) fault(where, "not a text");
    return v.get<std::string>();
}

bool flag(const json& v, const std::string& where) {
    if (!v.is_boolean()) fault(where, "not true or false");
    return v.get<bool>();
}

eng::Color colour(const json& v, const std::string& where) {
    static const std::map<std::string, eng::Color> kNamed = {
        {"white", eng::kWhite},
        {"gold", Palette::kGold},
        {"green", Palette::kGreen},
        {"blue", Palette::kBlue},
        {"orange", Palette::kOrange},
        {"pink", Palette::kPink},
        {"grey", Palette::kGrey},
        {"caption", Palette::kCaption},
        {"bodyText", Palette::kBodyText},
        {"buttonCaption", Palette::kButtonCaption},
        {"rateStarOff", Palette::kRateStarOff},
        {"listBack", Palette::kListBack},
        {"panel", Palette::kPanel},
        {"shade", Palette::kShade},
        {"dimGrey", Palette::kDimGrey},
        {"ranksButton", Palette::kRanksButton},
        {"titleOutline", Palette::kTitleOutline},
        {"recordOutline", Palette::kRecordOutline},
        {"reasonText", Palette::kReasonText},
        {"bestText", Palette::kBestText},
        {"recordGlow", Palette::kRecordGlow},
        {"tabOff", Palette::kTabOff},
        {"fieldBack", Palette::kFieldBack},
        {"rowPlate", Palette::kRowPlate},
        {"minePlate", Palette::kMinePlate},
        {"mineCaption", Palette::kMineCaption},
        {"rankNumber", Palette::kRankNumber},
        {"textShadow", Palette::kTextShadow},
        {"logoOutline", Palette::kLogoOutline},
        {"logoPuzzle", Palette::kLogoPuzzle},
        {"logoGlow", Palette::kLogoGlow},
        {"levelCaption", Palette::kLevelCaption},
        {"levelText", Palette::kLevelText},
        {"hintText", Palette::kHintText},
        {"notice", Palette::kNotice},
        {"bestCaption", Palette::kBestCaption},
        {"starTint", Palette::kStarTint},
        {"starText", Palette::kStarText},
        {"alertPanel", Palette::kAlertPanel},
        {"nice", Palette::kNice},
        {"awesome", Palette::kAwesome},
        {"amazing", Palette::kAmazing},
        {"fantastic", Palette::kFantastic},
    };
    if (v.is_string() && v.get<std::string>().rfind('#', 0) == 0) {
        // "#RRGGBB" or "#RRGGBBAA", as the code's rgb() makes it.
        const std::string h = v.get<std::string>().substr(1);
        if ((h.size() != 6 && h.size() != 8) || h.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
            fault(where, v.dump() + " is not #RRGGBB or #RRGGBBAA");
        const auto hex = static_cast<std::uint32_t>(std::stoul(h, nullptr, 16));
        return h.size() == 6 ? eng::paint::rgb(hex) : eng::paint::rgb(hex >> 8, (hex & 0xFF) / 255.f);
    }
    if (v.is_string()) {
        auto it = kNamed.find(v.get<std::string>());
        if (it == kNamed.end()) fault(where, v.dump() + " is not a colour of the palette");
        return it->second;
    }
    if (!v.is_array() || v.size() != 4) fault(where, "not a colour name or an [r, g, b, a] list");
    return {number(v[0], where + "[0]", 0, 1), number(v[1], where + "[1]", 0, 1), number(v[2], where + "[2]", 0, 1),
            number(v[3], where + "[3]", 0, 1)};
}

eng::Text::Align alignment(const json& v, const std::string& where) {
    const std::string a = text(v, where);
    if (a == "left") return eng::Text::Align::Left;
    if (a == "right") return eng::Text::Align::Right;
    if (a != "center") fault(where, "\"" + a + "\" is not left, center or right");
    return eng::Text::Align::Center;
}

void onlyKeys(const json& o, const std::string& where, const std::set<std::string>& allowed) {
    for (const auto& [k, _] : o.items())
        if (!allowed.count(k)) fault(where, "unknown key \"" + k + "\"");
}

// A "large" block: where an object goes with large text.
Node::Large large(const json& l, const std::string& where, bool button, bool group) {
    if (!l.is_object()) fault(where, "not an object");
    std::set<std::string> keys = {"pos", "size", "lines"};
    if (button) keys.insert("label");
    if (group) keys.insert("spread");
    onlyKeys(l, where, keys);
    Node::Large g;
    g.present = true;
    if (l.contains("pos")) g.pos = pair(l.at("pos"), where + " pos", "[x, y]", -kMaxSpan, kMaxSpan);
    if (l.contains("size")) g.size = pair(l.at("size"), where + " size", "[width, height]", 0, kMaxSpan);
    if (l.contains("lines")) g.lines = static_cast<int>(number(l.at("lines"), where + " lines", 1, 8));
    if (l.contains("spread")) g.spread = number(l.at("spread"), where + " spread", 0, kMaxSpan);
    if (l.contains("label")) {
        const json& b = l.at("label");
        const std::string lat = where + " label";
        if (!b.is_object()) fault(lat, "not an object");
        onlyKeys(b, lat, {"pos", "size", "lines"});
        if (b.contains("pos")) g.labelPos = pair(b.at("pos"), lat + " pos", "[x, y]", -kMaxSpan, kMaxSpan);
        if (b.contains("size")) g.labelSize = pair(b.at("size"), lat + " size", "[width, height]", 0, kMaxSpan);
        if (b.contains("lines")) g.labelLines = static_cast<int>(number(b.at("lines"), lat + " lines", 1, 8));
    }
    return g;
}

Node node(const json& o, const std::string& where, int depth) {
    if (!o.is_object()) fault(where, "not an object");
    if (depth > 16) fault(where, "nested too deep");
    Node n;
    if (!o.contains("name")) fault(where, "no name");
    n.name = text(o.at("name"), where + " name");
    if (n.name.empty()) fault(where + " name", "empty");
    const std::string at = where + " (" + n.name + ")";
    if (!o.contains("kind")) fault(at, "no kind");
    const std::string kind = text(o.at("kind"), at + " kind");
    std::set<std::string> keys = {"name", "kind", "size", "pos", "children", "active", "scale", "large"};
    if (kind == "image") {
        n.kind = Node::Kind::Image;
        keys.insert({"sprite", "color", "touch", "radius", "tap", "fill"});
    } else if (kind == "text") {
        n.kind = Node::Kind::Text;
        keys.insert({"tag", "args", "value", "color", "fontSize", "align", "outline"});
    } else if (kind == "button") {
        n.kind = Node::Kind::Button;
        keys.insert({"tag", "args", "value", "color", "icon", "label"});
    } else if (kind == "group") {
        n.kind = Node::Kind::Group;
    } else if (kind == "particles") {
        n.kind = Node::Kind::Particles;
        keys.insert({"color", "count", "speed", "lifetime", "dot", "play"});
    } else {
        fault(at + " kind", "\"" + kind + "\" is not group, image, text, button or particles");
    }
    onlyKeys(o, at, keys);
    if (o.contains("size")) n.size = pair(o.at("size"), at + " size", "[width, height]", 0, kMaxSpan);
    else if (n.kind == Node::Kind::Group || n.kind == Node::Kind::Particles) n.sized = false;
    else fault(at, "no size");
    if (o.contains("pos")) n.pos = pair(o.at("pos"), at + " pos", "[x, y]", -kMaxSpan, kMaxSpan);
    if (o.contains("active")) n.active = flag(o.at("active"), at + " active");
    if (o.contains("scale")) n.scale = number(o.at("scale"), at + " scale", 0, 100);
    if (o.contains("color")) n.color = colour(o.at("color"), at + " color");
    if (o.contains("sprite")) n.sprite = text(o.at("sprite"), at + " sprite");
    if (o.contains("touch")) n.touch = flag(o.at("touch"), at + " touch");
    if (o.contains("radius")) n.radius = number(o.at("radius"), at + " radius", 0, kMaxSpan);
    if (o.contains("tap")) n.tap = flag(o.at("tap"), at + " tap");
    if (o.contains("fill")) n.fill = number(o.at("fill"), at + " fill", 0, 1);
    if (o.contains("count")) n.count = static_cast<int>(number(o.at("count"), at + " count", 0, kMaxDots));
    if (o.contains("speed")) n.speed = number(o.at("speed"), at + " speed", 0, kMaxSpan);
    if (o.contains("lifetime")) n.lifetime = number(o.at("lifetime"), at + " lifetime", 0, 60);
    if (o.contains("dot")) n.dot = number(o.at("dot"), at + " dot", 0, kMaxSpan);
    if (o.contains("play")) n.play = flag(o.at("play"), at + " play");
    if (o.contains("outline")) {
        n.hasOutline = true;
        n.outline = colour(o.at("outline"), at + " outline");
    }
    if (o.contains("tag")) n.text.tag = text(o.at("tag"), at + " tag");
    if (o.contains("args")) {
        const json& a = o.at("args");
        if (!a.is_array()) fault(at + " args", "not a list");
        for (size_t i = 0; i < a.size(); ++i)
            n.text.args.push_back(text(a[i], at + " args[" + std::to_string(i) + "]"));
    }
    if (o.contains("value")) {
        n.value = text(o.at("value"), at + " value");
        n.hasValue = true;
    }
    if (n.kind == Node::Kind::Text && n.text.tag.empty() == !n.hasValue) fault(at, "a text needs a tag or a value");
    if (n.kind == Node::Kind::Button && !n.text.tag.empty() && n.hasValue) fault(at, "a label has a tag or a value");
    if (o.contains("align")) n.align = alignment(o.at("align"), at + " align");
    if (o.contains("fontSize")) n.fontSize = static_cast<int>(number(o.at("fontSize"), at + " fontSize", 1, kMaxFont));
    if (o.contains("icon")) n.icon = text(o.at("icon"), at + " icon");
    if (o.contains("label")) {
        const json& l = o.at("label");
        const std::string lat = at + " label";
        if (!l.is_object()) fault(lat, "not an object");
        onlyKeys(l, lat, {"pos", "size", "fontSize", "align"});
        if (l.contains("pos")) {
            n.label.moved = true;
            n.label.pos = pair(l.at("pos"), lat + " pos", "[x, y]", -kMaxSpan, kMaxSpan);
        }
        if (l.contains("size")) n.label.size = pair(l.at("size"), lat + " size", "[width, height]", 0, kMaxSpan);
        if (l.contains("fontSize"))
            n.label.fontSize = static_cast<int>(number(l.at("fontSize"), lat + " fontSize", 1, kMaxFont));
        if (l.contains("align")) {
            n.label.aligned = true;
            n.label.align = alignment(l.at("align"), lat + " align");
        }
    }
    if (o.contains("large"))
        n.large = large(o.at("large"), at + " large", n.kind == Node::Kind::Button, n.kind == Node::Kind::Group);
    if (o.contains("children")) {
        const json& c = o.at("children");
        if (!c.is_array()) fault(at + " children", "not a list");
        for (size_t i = 0; i < c.size(); ++i)
            n.children.push_back(node(c[i], at + " children[" + std::to_string(i) + "]", depth + 1));
    }
    return n;
}

Screen screen(const json& j) {
    if (!j.is_object()) fault("the file", "not an object");
    onlyKeys(j, "the file", {"screen", "panel", "objects"});
    Screen s;
    if (!j.contains("screen")) fault("the file", "no screen name (\"screen\")");
    s.name = text(j.at("screen"), "screen");
    if (s.name.empty()) fault("screen", "empty");
    if (j.contains("panel")) {
        const json& p = j.at("panel");
        if (!p.is_object()) fault("panel", "not an object");
        onlyKeys(p, "panel", {"size", "pos", "title", "large"});
        s.panel.present = true;
        if (!p.contains("size")) fault("panel", "no size");
        s.panel.size = pair(p.at("size"), "panel size", "[width, height]", 0, kMaxSpan);
        if (p.contains("pos")) s.panel.pos = pair(p.at("pos"), "panel pos", "[x, y]", -kMaxSpan, kMaxSpan);
        if (p.contains("title")) s.panel.title = text(p.at("title"), "panel title");
        if (p.contains("large")) {
            const json& l = p.at("large");
            if (!l.is_object()) fault("panel large", "not an object");
            onlyKeys(l, "panel large", {"title"});
            if (l.contains("title")) s.panel.largeTitle = large(l.at("title"), "panel large title", false, false);
        }
    }
    if (!j.contains("objects")) fault("the file", "no objects");
    const json& list = j.at("objects");
    if (!list.is_array()) fault("objects", "not a list");
    for (size_t i = 0; i < list.size(); ++i)
        s.objects.push_back(node(list[i], "objects[" + std::to_string(i) + "]", 0));
    return s;
}

void placeLarge(eng::Object* o, const Node::Large& l, float width = 1080) {
    if (l.pos || l.size || l.lines || l.labelPos || l.labelSize || l.labelLines) {
        auto* p = o->Add<ui::LargeTextPlace>();
        p->pos = l.pos;
        p->size = l.size;
        p->lines = l.lines;
        p->labelPos = l.labelPos;
        p->labelSize = l.labelSize;
        p->labelLines = l.labelLines;
    }
    if (l.spread >= 0) {
        auto* row = o->Add<ui::CaptionRow>();
        row->gap = l.spread;
        row->width = width;
    }
}

eng::Object* build(const Node& n, eng::Object* parent) {
    eng::Object* made = nullptr;
    switch (n.kind) {
        case Node::Kind::Image: {
            made = ui::image(parent, {.name = n.name,
                                      .sprite = n.sprite,
                                      .size = n.size,
                                      .pos = n.pos,
                                      .color = n.color,
                                      .touch = n.touch || n.tap,
                                      .radius = n.radius});
            auto* img = made->Get<eng::Image>();
            if (n.fill >= 0) {
                img->fillMethod = eng::Image::Fill::Horizontal;
                img->setFillAmount(n.fill);
            }
            break;
        }
        case Node::Kind::Text: {
            eng::Text* t = ui::text(parent, {.name = n.name,
                                             .tag = n.text,
                                             .value = n.value,
                                             .fontSize = n.fontSize,
                                             .size = n.size,
                                             .pos = n.pos,
                                             .color = n.color,
                                             .align = n.align});
            if (n.hasOutline) t->outline = n.outline;
            made = t->gameObject();
            break;
        }
        case Node::Kind::Button: {
            made = ui::button(parent, {.name = n.name,
                                       .label = n.text,
                                       .value = n.value,
                                       .size = n.size,
                                       .pos = n.pos,
                                       .color = n.color,
                                       .icon = n.hasValue ? std::string() : n.icon})
                       ->gameObject();
            Object* l = made->Find("Label");
            if (l && n.label.moved) l->setLocalPosition(n.label.pos);
            if (l && n.label.size.x >= 0) l->setSize(n.label.size);
            if (l && n.label.fontSize > 0) l->Get<eng::Text>()->fontSize = n.label.fontSize;
            if (l && n.label.aligned) l->Get<eng::Text>()->align = n.label.align;
            break;
        }
        case Node::Kind::Group:
        case Node::Kind::Particles: {
            made = eng::Scene::current().Create(n.name, parent);
            if (n.sized) made->setSize(n.size);
            made->setLocalPosition(n.pos);
            if (n.kind == Node::Kind::Group) break;
            auto* fx = made->Add<eng::ParticleEffect>();
            fx->color = n.color;
            fx->count = n.count;
            fx->speed = n.speed;
            fx->lifetime = n.lifetime;
            fx->size = n.dot;
            if (n.play) fx->Play();
            break;
        }
    }
    if (n.scale != 1) made->setLocalScale(n.scale);
    for (const Node& c : n.children) build(c, made);
    if (n.large.present) placeLarge(made, n.large, n.sized ? n.size.x : 1080);
    // A tap's component after its children, as the code made them; a hidden object is
    // hidden once it is whole.
    if (n.tap) made->Add<eng::Button>();
    if (!n.active) made->SetActive(false);
    return made;
}

}  // namespace

bool LoadAll(const std::string& dir, std::map<std::string, Screen>& out, std::string& error) {
    namespace fs = std::filesystem;
    out.clear();
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) {
        error = "cannot open the screen layouts " + dir + ": not a folder";
        return false;
    }
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(dir, ec))
        if (e.path().extension() == ".json") files.push_back(e.path());
    if (ec) {
        error = "cannot read the screen layouts " + dir + ": " + ec.message();
        return false;
    }
    std::sort(files.begin(), files.end());
    for (const fs::path& f : files) {
        const std::string path = f.string();
        try {
            // A regular file of at most 4 MiB: a pipe, a device or a larger file is
            // refused before it is read.
            std::string text, why;
            if (eng::files::ReadFileBounded(path, 4u << 20, text, why) != eng::files::ReadFault::None)
                throw std::runtime_error(why);
            json j;
            try {
                j = json::parse(text);
            } catch (const json::exception& e) {
                throw std::runtime_error(std::string("not valid JSON (") + e.what() + ")");
            }
            Screen s = screen(j);
            if (out.count(s.name)) throw std::runtime_error("the screen \"" + s.name + "\" has another layout too");
            out.emplace(s.name, std::move(s));
        } catch (const std::exception& e) {
            error = "screen layout " + path + ": " + e.what();
            return false;
        }
    }
    return true;
}

const Node& NodeOf(const Screen& screen, const std::string& name) {
    for (const Node& n : screen.objects)
        if (n.name == name) return n;
    std::fprintf(stderr, "blockpuzzle: the layout of %s has no object %s\n", screen.name.c_str(), name.c_str());
    std::abort();
}

void Build(const std::vector<Node>& nodes, eng::Object* parent) {
    for (const Node& n : nodes) build(n, parent);
}

eng::Object* Build(const Node& node, eng::Object* parent) { return build(node, parent); }

void PlaceTitle(eng::Object* panel, const Screen& screen) {
    if (!panel || !screen.panel.largeTitle.present) return;
    eng::Object* t = panel->Find("Title");
    if (!t) t = panel->Find(screen.name + "-Title");
    if (t) placeLarge(t, screen.panel.largeTitle);
}

namespace {
template <class T>
T& partIn(eng::Object* root, const std::string& name, const char* what) {
    eng::Object* o = root ? root->Find(name) : nullptr;
    T* part = o ? o->Get<T>() : nullptr;
    if (!part) {
        std::fprintf(stderr, "blockpuzzle: the layout of %s has no %s %s\n", root ? root->name().c_str() : "?", what,
                     name.c_str());
        std::abort();
    }
    return *part;
}
}  // namespace

eng::Button& ButtonIn(eng::Object* root, const std::string& name) { return partIn<eng::Button>(root, name, "button"); }
eng::Text& TextIn(eng::Object* root, const std::string& name) { return partIn<eng::Text>(root, name, "label"); }
eng::Image& ImageIn(eng::Object* root, const std::string& name) { return partIn<eng::Image>(root, name, "image"); }
eng::Object& ObjectIn(eng::Object* root, const std::string& name) {
    eng::Object* o = root ? root->Find(name) : nullptr;
    if (!o) {
        std::fprintf(stderr, "blockpuzzle: the layout of %s has no object %s\n", root ? root->name().c_str() : "?",
                     name.c_str());
        std::abort();
    }
    return *o;
}

}  // namespace layout
