// The browser build's stand-in for fontconfig: the page has no font folders, only the
// fonts packed with the game (under /fonts of its file system). A pattern naming a bold
// face gets the bold font, anything else the regular one.
#pragma once
#include <cstring>
#include <string>

typedef unsigned char FcChar8;
struct FcConfig {};
struct FcPattern {
    std::string file;
};
enum FcResult { FcResultMatch, FcResultNoMatch };
enum FcMatchKind { FcMatchPattern };
#define FC_FILE "file"

inline FcConfig* FcInitLoadConfigAndFonts() { return new FcConfig; }
inline void FcConfigDestroy(FcConfig* c) { delete c; }
inline FcPattern* FcNameParse(const FcChar8* name) {
    const char* n = reinterpret_cast<const char*>(name);
    return new FcPattern{std::strstr(n, "bold") ? "/fonts/DejaVuSans-Bold.ttf" : "/fonts/DejaVuSans.ttf"};
}
inline bool FcConfigSubstitute(FcConfig*, FcPattern*, FcMatchKind) { return true; }
inline void FcDefaultSubstitute(FcPattern*) {}
inline FcPattern* FcFontMatch(FcConfig*, FcPattern* p, FcResult* r) {
    *r = FcResultMatch;
    return new FcPattern{p->file};
}
inline FcResult FcPatternGetString(const FcPattern* p, const char*, int, FcChar8** out) {
    *out = reinterpret_cast<FcChar8*>(const_cast<char*>(p->file.c_str()));
    return FcResultMatch;
}
inline void FcPatternDestroy(FcPattern* p) { delete p; }
