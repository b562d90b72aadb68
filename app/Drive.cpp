#include "app/Drive.hpp"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "engine/components.hpp"
#include "engine/files.hpp"
#include "engine/host.hpp"
#include "engine/input.hpp"
#include "engine/keys.hpp"
#include "engine/textfield.hpp"
#include "game/ads/AdManager.hpp"
#include "game/core/BlockShapeSpawner.hpp"
#include "game/core/GamePlay.hpp"
#include "game/core/mode/GameMode.hpp"

using eng::PointerInput;
using eng::Vec2;

namespace drive {

namespace {
// Factor from world units to the engine's units; the fixed 0.6 and 1 unit lifts below are
// multiplied by it.
constexpr float U = eng::kUnitsPerWorld;

// Where the pointer must be so that the drag probe lands on `cell`, given the shape's
// world scale at that drag step (the probe is the first square, 0.6 units above where
// the step puts it; the step puts the shape 1 unit above the pointer).
Vec2 pointerFor(Vec2 cellCentre, Vec2 firstOffset, Vec2 scale) {
    // The drag's steps solved backwards. With a first offset of {0, 0} the pointer ends up 1.6
    // world units below the cell's centre: 0.6 for the probe and 1 for the lift. The offset is
    // multiplied by the scale because the square moves away from the shape's origin as the shape
    // grows.
    Vec2 w = cellCentre - Vec2{0, 0.6f * U} - firstOffset * scale - Vec2{0, 1.f * U};
    return eng::Camera::WorldToScreenPoint(w);
}

// The longest wait a line may ask for: its frame count stays far inside a long.
constexpr double kMaxWaitSeconds = 1e6;
// Pointer positions are canvas pixels; anything this far off the canvas is a typo.
constexpr double kMaxPointer = 1e6;
// Slots, rows and columns are small whole numbers; larger ones can only miss.
constexpr double kMaxIndex = 1e6;
// A line quoted in an error is cut to this many characters.
constexpr size_t kQuoted = 80;
}  // namespace

std::vector<PointerInput> DropEvents(int slot, int row, int column, std::string& error) {
    BlockShapeSpawner* sp = BlockShapeSpawner::_blockShape;
    GamePlay* gp = GamePlay::_gameplay;
    if (!sp || !gp) {
        error = "no play screen";
        return {};
    }
    if (slot < 0 || slot >= static_cast<int>(sp->ShapeContainers.size())) {
        error = "no tray container " + std::to_string(slot);
        return {};
    }
    ShapeInfo* shape = BlockShapeSpawner::ShapeIn(sp->ShapeContainers[static_cast<size_t>(slot)]);
    if (!shape || !shape->firstBlock.block) {
        error = "tray container " + std::to_string(slot) + " holds no shape";
        return {};
    }
    Block* cell = gp->cellAt(row, column);
    if (!cell) {
        error = "no cell at row " + std::to_string(row) + ", column " + std::to_string(column);
        return {};
    }

    eng::Object& root = shape->object();
    Vec2 press = eng::Camera::WorldToScreenPoint(root.worldPosition());
    Vec2 off = shape->firstBlock.block->localPosition();
    Vec2 parentScale = root.parent() ? root.parent()->worldScale() : Vec2{1, 1};
    float lift = GameController::gameMode == GameMode::CLASSIC ? 1.9f : 2.f;
    Vec2 c = cell->object().worldPosition();
    Vec2 first = pointerFor(c, off, parentScale * lift);  // the first drag step: lifted scale
    Vec2 next = pointerFor(c, off, parentScale * 2.f);    // later steps: scale 2
    std::vector<PointerInput> ev;
    ev.push_back({PointerInput::Down, press});
    // Make sure the pointer travels past the drag threshold before the real steps.
    if ((first - press).length() < 20.f) ev.push_back({PointerInput::Move, press + Vec2{0, -40}});
    ev.push_back({PointerInput::Move, first});
    ev.push_back({PointerInput::Move, next});
    ev.push_back({PointerInput::Up, next});
    return ev;
}

eng::InputField* FieldNamed(const std::string& name, std::string& error) {
    eng::Object* o = eng::Scene::current().Find(name);
    eng::InputField* f = o ? o->GetInChildren<eng::InputField>() : nullptr;
    if (!f) error = o ? "\"" + name + "\" is no text field" : "no shown text field named \"" + name + "\"";
    return f;
}

std::vector<PointerInput> TapEvents(const std::string& name, std::string& error) {
    eng::Object* o = eng::Scene::current().Find(name);
    if (!o) {
        error = "no shown object named \"" + name + "\"";
        return {};
    }
    Vec2 p = eng::Camera::WorldToScreenPoint(o->worldPosition());
    return {{PointerInput::Down, p}, {PointerInput::Up, p}};
}

bool AdLine(const std::string& what, const std::string& value, std::string& error) {
    AdManager* ads = AdManager::_ads;
    if (!ads || !ads->AdmobHandler()) {
        error = "no ad service";
        return false;
    }
    eng::ads::AdNetwork& net = ads->AdmobHandler()->network();
    if (what == "finish" || what == "close") {
        if (!net.overlayShown() || net.overlayFormat() != eng::ads::AdFormat::Rewarded) {
            error = "no rewarded video on screen";
            return false;
        }
        if (what == "finish") net.FinishRewarded();
        else net.CloseOverlay();
        return true;
    }
    eng::ads::AdSettings s = net.settings();
    if (what == "fill") s.fillRate = value == "on" ? 1.f : 0.f;
    else s.closedBeforeRewarded = value == "closed-first";
    net.setSettings(s);
    return true;
}

bool Script::Load(const std::string& path, std::string& error) {
    std::string text, why;
    if (eng::files::ReadFileBounded(path, kMaxScriptFile, text, why) != eng::files::ReadFault::None) {
        error = "cannot read script " + path + ": " + why;
        return false;
    }
    return Parse(text, error);
}

bool Script::Parse(const std::string& text, std::string& error) {
    std::istringstream in(text);
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        ++n;
        std::istringstream ls(line);
        Cmd c;
        c.line = n;
        if (!(ls >> c.op) || c.op[0] == '#') continue;
        auto bad = [&](const std::string& why) {
            std::string quoted = line.size() > kQuoted ? line.substr(0, kQuoted) + "..." : line;
            error = "script line " + std::to_string(n) + ": " + why + ": " + quoted;
            return false;
        };
        // k numbers, each within [-limit, limit], then nothing.
        auto nums = [&](size_t k, double limit = kMaxPointer) {
            for (size_t i = 0; i < k; ++i) {
                double v;
                if (!(ls >> v) || !std::isfinite(v) || std::fabs(v) > limit) return false;
                c.num.push_back(v);
            }
            std::string rest;
            return !(ls >> rest);
        };
        if (c.op == "wait") {
            if (!nums(1, kMaxWaitSeconds) || c.num[0] < 0) return bad("expected: wait SECONDS (0 to 1000000)");
        } else if (c.op == "down" || c.op == "drag") {
            if (!nums(2)) return bad("expected: " + c.op + " X Y");
        } else if (c.op == "up") {
            if (!nums(0)) return bad("expected: up");
        } else if (c.op == "background" || c.op == "foreground" || c.op == "kill") {
            if (!nums(0)) return bad("expected: " + c.op);
        } else if (c.op == "key") {
            // `key back`, or any key by its SDL name (spaces kept: "Keypad Enter"), with
            // "Shift+" in front for a shifted one.
            std::string k;
            std::getline(ls, k);
            auto b = k.find_first_not_of(" \t");
            k = b == std::string::npos ? "" : k.substr(b);
            while (!k.empty() && (k.back() == ' ' || k.back() == '\t' || k.back() == '\r')) k.pop_back();
            if (k != "back") {
                bool shift = k.size() > 6 && (k.compare(0, 6, "Shift+") == 0 || k.compare(0, 6, "shift+") == 0);
                std::string name;
                if (!eng::keys::Canonical(shift ? k.substr(6) : k, name))
                    return bad("expected: key back, or key NAME with a key's SDL name (Left, Return, 1, Tab, ...)");
                c.text = shift ? "shift" : "";
                k = name;
            }
            c.name = k;
        } else if (c.op == "net") {
            std::string k, rest;
            if (!(ls >> k) || (k != "off" && k != "on") || (ls >> rest)) return bad("expected: net off|on");
            c.name = k;
        } else if (c.op == "ad") {
            // The simulated ad network: finish or close the rewarded video on screen, fill
            // every load or none, the order of a finished video's two notices.
            std::string k, v, rest;
            if (!(ls >> k)) return bad("expected: ad finish|close|fill on|off|order rewarded-first|closed-first");
            if (k == "finish" || k == "close") {
                if (ls >> rest) return bad("expected: ad " + k);
            } else if (k == "fill") {
                if (!(ls >> v) || (v != "on" && v != "off") || (ls >> rest)) return bad("expected: ad fill on|off");
            } else if (k == "order") {
                if (!(ls >> v) || (v != "rewarded-first" && v != "closed-first") || (ls >> rest))
                    return bad("expected: ad order rewarded-first|closed-first");
            } else {
                return bad("expected: ad finish|close|fill on|off|order rewarded-first|closed-first");
            }
            c.name = k;
            c.text = v;
        } else if (c.op == "type" || c.op == "clear" || c.op == "submit") {
            if (!(ls >> c.name)) return bad("expected: " + c.op + (c.op == "type" ? " NAME TEXT" : " NAME"));
            std::string rest;
            std::getline(ls, rest);
            if (c.op == "type") {
                // The text after one separating space, kept as written (spaces included).
                if (!rest.empty() && (rest[0] == ' ' || rest[0] == '\t')) rest.erase(0, 1);
                if (!rest.empty() && rest.back() == '\r') rest.pop_back();
                if (rest.empty()) return bad("expected: type NAME TEXT");
                c.text = rest;
            } else if (rest.find_first_not_of(" \t\r") != std::string::npos) {
                return bad("expected: " + c.op + " NAME");
            }
        } else if (c.op == "drop") {
            if (!nums(3, kMaxIndex)) return bad("expected: drop SLOT ROW COL");
        } else if (c.op == "tap" || c.op == "dump" || c.op == "prefs") {
            std::getline(ls, c.name);
            auto s = c.name.find_first_not_of(" \t");
            c.name = s == std::string::npos ? "" : c.name.substr(s);
            while (!c.name.empty() && (c.name.back() == ' ' || c.name.back() == '\r')) c.name.pop_back();
            if (c.name.empty()) return bad(c.op == "tap" ? "expected: tap NAME" : "expected: " + c.op + " FILE");
        } else {
            return bad("unknown command \"" + (c.op.size() > kQuoted ? c.op.substr(0, kQuoted) + "..." : c.op) + "\"");
        }
        cmds_.push_back(std::move(c));
    }
    return true;
}

// Everything except wait, dump and prefs counts as input here, including net, ad and the app
// notices. Line numbers start at 1, which leaves 0 free for "none".
int Script::firstInputLine() const {
    for (const Cmd& c : cmds_)
        if (c.op != "wait" && c.op != "dump" && c.op != "prefs") return c.line;
    return 0;
}

bool Script::Next(eng::FrameInput& in, std::string& error) {
    // One pointer event a frame, so every step is seen by the game as its own frame.
    if (!pending_.empty()) {
        in.pointer.push_back(pending_.front());
        pending_.pop_front();
        return true;
    }
    if (waitFrames_ > 0) {
        --waitFrames_;
        return true;
    }
    while (pos_ < cmds_.size()) {
        const Cmd& c = cmds_[pos_++];
        if (c.op == "wait") {
            waitFrames_ = std::lround(c.num[0] * 60.0);
            if (waitFrames_ > 0) {
                --waitFrames_;
                return true;
            }
            continue;
        }
        if (c.op == "dump" || c.op == "prefs") {
            if (onOutput) onOutput(c.op, c.name);
            continue;
        }
        std::vector<PointerInput> ev;
        if (c.op == "down") ev.push_back({PointerInput::Down, {float(c.num[0]), float(c.num[1])}});
        else if (c.op == "drag") ev.push_back({PointerInput::Move, {float(c.num[0]), float(c.num[1])}});
        else if (c.op == "up") ev.push_back({PointerInput::Up, eng::InputSystem::instance().pointerPosition()});
        else if (c.op == "key") {
            if (c.name == "back") in.backKey = true;
            else eng::keys::Press(in, c.name, c.text == "shift");
            return true;
        } else if (c.op == "background" || c.op == "foreground") {
            in.appState = c.op == "background" ? -1 : 1;
            return true;
        } else if (c.op == "kill") {
            // The process ends at once, as a phone kills an app: no quit notice, no
            // flush of the store, no output.
            std::_Exit(0);
        } else if (c.op == "net") {  // what the device reports; takes no frame
            eng::host::setReachability(c.name == "off" ? eng::host::Reachability::NotReachable
                                                       : eng::host::Reachability::ViaLocalAreaNetwork);
            continue;
        } else if (c.op == "ad") {  // takes no frame
            std::string why;
            if (!AdLine(c.name, c.text, why)) {
                error = "script line " + std::to_string(c.line) + ": " + why;
                return false;
            }
            continue;
        } else if (c.op == "type" || c.op == "clear" || c.op == "submit") {
            // The field takes the keyboard and hears the keystrokes this frame.
            std::string why;
            eng::InputField* f = FieldNamed(c.name, why);
            if (!f) {
                error = "script line " + std::to_string(c.line) + ": " + why;
                return false;
            }
            f->ActivateInputField();
            if (c.op == "type") in.text = c.text;
            else if (c.op == "clear") in.backspaces = static_cast<int>(f->text().size());
            else in.submit = true;
            return true;
        } else if (c.op == "drop" || c.op == "tap") {
            std::string why;
            ev = c.op == "drop" ? DropEvents(int(c.num[0]), int(c.num[1]), int(c.num[2]), why) : TapEvents(c.name, why);
            if (ev.empty()) {
                error = "script line " + std::to_string(c.line) + ": " + why;
                return false;
            }
        }
        pending_.assign(ev.begin(), ev.end());
        in.pointer.push_back(pending_.front());
        pending_.pop_front();
        return true;
    }
    return false;
}

}  // namespace drive
