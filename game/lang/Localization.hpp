// The languages of the game and their texts by tag, read from assets/lang/<code>.json
// ({"texts": {"tag": "text", ...}}; the tag "language.name" is the language's own name). English ("en") is the
// reference: it holds every tag. The current language's table answers every tagged label (through the engine's text
// resolver); a tag the current language lacks shows its English text and is reported once (per language and tag) on
// stderr. The player's choice is the profile's "_language"; an unknown stored code is reported once and English is
// used. Nothing of the other subsystems calls this: their labels carry tags. Depends on: engine/strings, engine/trace,
// engine/log, the profile.
#pragma once
#include <map>
#include <string>
#include <vector>

struct Language {
    std::string code;  // the file's name without ".json"
    std::string name;  // as the language writes itself (its "language.name")
    std::map<std::string, std::string> texts;
};

class Localization {
public:
    static constexpr const char* kEnglish = "en";
    static constexpr const char* kNameTag = "language.name";

    // Reads every <code>.json of the folder (English must be there). False with `error`
    // (the file, the entry and the fault) when one cannot be read or is malformed.
    static bool Load(const std::string& folder, std::string& error);
    // The languages read: English first, then by code.
    static const std::vector<Language>& Languages();
    static const Language* Find(const std::string& code);

    // The language shown; "en" until another is used.
    static const std::string& Current();
    // Shows that language (an unknown code: English), every tagged label follows.
    static void Use(const std::string& code);
    // The language stored in the profile (none: English), at start.
    static void UseProfile();
    // The player's choice: shown, stored in the profile, traced as `lang CODE`.
    static void Choose(const std::string& code);

    // The text of a tag in the current language, with the English fallback.
    static std::string Text(const std::string& tag);
    // The missing tags reported so far (language:tag), for tests.
    static std::vector<std::string> Reported();
};
