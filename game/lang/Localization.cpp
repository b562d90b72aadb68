/*
 * Keeps the loaded languages in file-level state and answers a text tag from the one in use. Load
 * reads a folder into a fresh list and swaps it in only when the whole folder is good. Load and
 * Use both end in install(), which points the two lookup tables at their languages and hands Text
 * to the engine as the tag resolver. Text then tries the current table, the English one and
 * finally gives back the tag itself. UseProfile and Choose are ways into Use, and Choose also
 * stores the code in the profile.
 */
#include "game/lang/Localization.hpp"

#include <algorithm>
#include <filesystem>
#include <set>

#include <nlohmann/json.hpp>

#include "engine/files.hpp"
#include "engine/log.hpp"
#include "engine/strings.hpp"
#include "engine/trace.hpp"
#include "game/persist/profile/GlobalVariables.hpp"

using nlohmann::json;

namespace {
// g_table, g_english and the pointers Find returns point into this vector. Replacing its contents
// makes them invalid, so install() must follow at once.
std::vector<Language> g_languages;
std::string g_current = Localization::kEnglish;
const Language* g_table = nullptr;    // the current language's
const Language* g_english = nullptr;  // the fallback
std::set<std::string> g_reported;     // "code:tag" of the missing tags told once

// The length counts the hyphens, so "pt-br" passes with 5, while "e", "PT" and "-en" are refused.
bool validCode(const std::string& c) {
    if (c.size() < 2 || c.size() > 12) return false;
    return std::all_of(c.begin(), c.end(), [](char ch) { return (ch >= 'a' && ch <= 'z') || ch == '-'; }) &&
           c.front() != '-' && c.back() != '-';
}

bool validTag(const std::string& t) {
    if (t.empty() || t.size() > 80) return false;
    return std::all_of(t.begin(), t.end(), [](char ch) {
        return (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '.' || ch == '_' || ch == '-';
    });
}

// A language file is a regular file of at most this many bytes (a pipe, a device or a
// larger file is refused before it is read).
constexpr std::size_t kMaxLanguageFile = 1u << 20;

// Fills out.texts and out.name but leaves out.code to the caller. On false, `out` may already hold
// some texts, so the caller has to drop it.
bool readLanguage(const std::filesystem::path& path, Language& out, std::string& error) {
    const std::string file = path.filename().string();
    std::string text, why;
    if (eng::files::ReadFileBounded(path.string(), kMaxLanguageFile, text, why) != eng::files::ReadFault::None) {
        error = "cannot open lang/" + file + ": " + why;
        return false;
    }
    json j;
    try {
        j = json::parse(text);
    } catch (const std::exception& e) {
        error = "lang/" + file + ": not valid JSON (" + e.what() + ")";
        return false;
    }
    if (!j.is_object()) {
        error = "lang/" + file + ": expected an object";
        return false;
    }
    if (!j.contains("texts") || !j["texts"].is_object()) {
        error = "lang/" + file + ": texts: expected an object of tag and text";
        return false;
    }
    for (auto it = j["texts"].begin(); it != j["texts"].end(); ++it) {
        if (!validTag(it.key())) {
            // The key comes from the file and may be very long, so the message shows its first 40
            // bytes.
            error = "lang/" + file + ": texts: \"" + it.key().substr(0, 40) +
                    "\" is not a tag (a to z, 0 to 9, '.', '_', '-'; at most 80)";
            return false;
        }
        if (!it.value().is_string() || it.value().get<std::string>().size() > 1000) {
            error = "lang/" + file + ": texts: " + it.key() + ": expected a text of at most 1000 bytes";
            return false;
        }
        out.texts[it.key()] = it.value().get<std::string>();
    }
    // The name is taken from the checked texts, so a language without one, or with an empty one,
    // cannot be listed.
    auto name = out.texts.find(Localization::kNameTag);
    if (name == out.texts.end() || name->second.empty()) {
        error = "lang/" + file + ": texts: " + Localization::kNameTag + ": missing (the language's own name)";
        return false;
    }
    out.name = name->second;
    return true;
}

// Must run after each change of g_languages or g_current. If g_current is no longer among the
// languages, both the code and the table go back to English together, so Current() and the shown
// texts agree.
void install() {
    g_english = Localization::Find(Localization::kEnglish);
    g_table = Localization::Find(g_current);
    if (!g_table) {
        g_current = Localization::kEnglish;
        g_table = g_english;
    }
    eng::strings::SetResolver([](const std::string& tag) { return Localization::Text(tag); });
    // Labels already on screen were drawn with the earlier texts. Marking the scene dirty has them
    // drawn again, and with no current scene there is nothing to refresh.
    if (eng::Scene* sc = eng::Scene::currentOrNull()) sc->markDirty();
}
}  // namespace

bool Localization::Load(const std::string& folder, std::string& error) {
    namespace fs = std::filesystem;
    // Everything is collected here first, so a return with false leaves the languages already in
    // use untouched.
    std::vector<Language> langs;
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        error = "cannot open the language folder " + folder;
        return false;
    }
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(folder, ec))
        if (e.path().extension() == ".json") files.push_back(e.path());
    if (ec) {
        error = "cannot read the language folder " + folder + ": " + ec.message();
        return false;
    }
    for (const auto& f : files) {
        Language l;
        l.code = f.stem().string();
        if (!validCode(l.code)) {
            error = "lang/" + f.filename().string() + ": the file's name is not a language code (a to z and '-')";
            return false;
        }
        if (!readLanguage(f, l, error)) return false;
        langs.push_back(std::move(l));
    }
    // English goes first whatever its place in the alphabet: "de", "en", "fr" becomes "en", "de",
    // "fr". The check below relies on this and looks at the front only.
    std::sort(langs.begin(), langs.end(), [](const Language& a, const Language& b) {
        if ((a.code == kEnglish) != (b.code == kEnglish)) return a.code == kEnglish;
        return a.code < b.code;
    });
    if (langs.empty() || langs.front().code != kEnglish) {
        error = "lang/en.json: missing (English holds every text of the game)";
        return false;
    }
    g_languages = std::move(langs);
    // Tags missing from the earlier tables may be present now, so each can be reported afresh.
    g_reported.clear();
    g_current = kEnglish;  // until the profile says otherwise
    install();
    return true;
}

const std::vector<Language>& Localization::Languages() { return g_languages; }

// A linear search. The pointer stays good until the next successful Load.
const Language* Localization::Find(const std::string& code) {
    for (const Language& l : g_languages)
        if (l.code == code) return &l;
    return nullptr;
}

const std::string& Localization::Current() { return g_current; }

void Localization::Use(const std::string& code) {
    if (!Find(code)) {
        // The insert tells whether the code is new to the set, so a repeated unknown code is
        // logged once. An empty code falls back silently.
        if (!code.empty() && g_reported.insert("language:" + code).second)
            eng::log::Error("language \"" + code.substr(0, 40) + "\" is not shipped: showing English");
        g_current = kEnglish;
    } else {
        g_current = code;
    }
    install();
}

void Localization::UseProfile() {
    GlobalVariables* gv = GlobalVariables::_globalVariables;
    Use(gv && !gv->_language.empty() ? gv->_language : std::string(kEnglish));
}

void Localization::Choose(const std::string& code) {
    // Unlike Use, an unknown code changes nothing here, so it cannot reach the profile.
    if (!Find(code)) return;
    // Compared before Use, which overwrites g_current. The profile is checked separately: with
    // English shown as a fallback, choosing "en" stores it but traces no change.
    const bool changed = code != g_current;
    Use(code);
    if (GlobalVariables* gv = GlobalVariables::_globalVariables; gv && gv->_language != code) gv->Add_Language(code);
    if (changed) eng::trace::Event("lang", code);
}

std::string Localization::Text(const std::string& tag) {
    if (g_table) {
        auto it = g_table->texts.find(tag);
        if (it != g_table->texts.end()) return it->second;
    }
    // With English in use both pointers are equal, and a missing tag is reported by the English
    // branch alone. Before a Load both are null, and the tag comes back without a report.
    if (g_table != g_english && g_reported.insert(g_current + ":" + tag).second)
        eng::log::Error("lang/" + g_current + ".json: no text for \"" + tag + "\": showing the English one");
    if (g_english) {
        auto it = g_english->texts.find(tag);
        if (it != g_english->texts.end()) return it->second;
        if (g_reported.insert("en:" + tag).second) eng::log::Error("lang/en.json: no text for \"" + tag + "\"");
    }
    return tag;
}

std::vector<std::string> Localization::Reported() { return {g_reported.begin(), g_reported.end()}; }
