/*
 * Turns a preference store into lines of text and turns lines of edits back into changes to a
 * store. Listing escapes keys and texts, so a tab or line break inside them cannot pass for a
 * separator; ParseEdits splits on the raw tabs first and decodes the fields afterwards, for the
 * same reason. LoadEdits reads a file and hands its text to ParseEdits, which builds a list of
 * edits without touching a store. Apply then writes that list to a store and saves it. The
 * functions share no state.
 */
#include "app/PrefsText.hpp"

#include "engine/files.hpp"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace prefstext {

namespace {
// A line quoted in an error is cut to this many characters.
constexpr size_t kQuoted = 80;

// Takes either case, though Escape writes lower case; -1 lets Unescape refuse the digit.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

// The named escapes are tested before the general control range, which would otherwise write a tab
// as \x09. Bytes from 0x80 up pass unchanged, so UTF-8 text stays readable.
std::string Escape(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '\t') out += "\\t";
        else if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else if (c == '\\') out += "\\\\";
        else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", static_cast<unsigned char>(c));
            out += hex;
        } else out += c;
    }
    return out;
}

// On false, out holds what was decoded before the bad escape.
bool Unescape(const std::string& s, std::string& out) {
    out.clear();
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c != '\\') {
            out += c;
            continue;
        }
        if (++i >= s.size()) return false;
        switch (s[i]) {
            case 't': out += '\t'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case '\\': out += '\\'; break;
            case 'x': {
                // Here i is at the x and both digits must exist: \x4 has size 3 and i = 1, so 1 +
                // 2 >= 3 refuses it.
                if (i + 2 >= s.size()) return false;
                int hi = hexDigit(s[i + 1]), lo = hexDigit(s[i + 2]);
                if (hi < 0 || lo < 0) return false;
                out += static_cast<char>(hi * 16 + lo);
                // Steps to the second digit; the loop's own increment then passes it.
                i += 2;
                break;
            }
            default: return false;
        }
    }
    return true;
}

std::string Listing(const eng::PrefStore& store) {
    std::string out;
    char buf[64];
    for (const auto& k : store.Keys()) {
        auto kind = store.KindOf(k);
        if (!kind) continue;
        out += Escape(k);
        switch (*kind) {
            case eng::PrefStore::Kind::Int:
                std::snprintf(buf, sizeof buf, "\tint\t%d\n", store.GetInt(k));
                out += buf;
                break;
            // Nine significant digits give back the very float.
            case eng::PrefStore::Kind::Float:
                std::snprintf(buf, sizeof buf, "\tfloat\t%.9g\n", static_cast<double>(store.GetFloat(k)));
                out += buf;
                break;
            case eng::PrefStore::Kind::Text: out += "\ttext\t" + Escape(store.GetString(k)) + "\n"; break;
        }
    }
    return out;
}

// Appends to out without clearing it; after a bad line, the edits of the lines before it are still
// there.
bool ParseEdits(const std::string& text, std::vector<Edit>& out, std::string& error) {
    std::istringstream in(text);
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        ++n;
        // getline removes only the line feed, so a CRLF file would otherwise leave a carriage
        // return in the last field.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.find_first_not_of(" ") == std::string::npos) continue;
        // Cuts the line before escaping it, so an escape is never split. It returns false for the
        // caller to pass on.
        auto bad = [&](const std::string& why) {
            std::string quoted = Escape(line.size() > kQuoted ? line.substr(0, kQuoted) + "..." : line);
            error = "set-prefs line " + std::to_string(n) + ": " + why + ": " + quoted;
            return false;
        };
        std::vector<std::string> f;
        size_t start = 0;
        // Empty fields are kept: a text line ending in its second tab has three fields and sets an
        // empty text.
        for (;;) {
            size_t t = line.find('\t', start);
            f.push_back(line.substr(start, t == std::string::npos ? std::string::npos : t - start));
            if (t == std::string::npos) break;
            start = t + 1;
        }
        const char* shape = "expected: KEY TAB int|float|text TAB VALUE, or KEY TAB delete";
        Edit e;
        if (f.empty() || f[0].empty()) return bad(shape);
        if (!Unescape(f[0], e.key)) return bad("the key has an escape that is not \\t, \\n, \\r, \\\\ or \\xHH");
        if (f.size() == 2 && f[1] == "delete") {
            e.op = Edit::Op::Delete;
        } else if (f.size() == 3 && f[1] == "int") {
            const std::string& v = f[2];
            char* end = nullptr;
            errno = 0;
            long long x = v.empty() ? 0 : std::strtoll(v.c_str(), &end, 10);
            // The empty test comes first because end is still null then. strtoll itself would skip
            // a leading space and accept a plus. 2147483648 fits a long long and fails only the
            // range test.
            if (v.empty() || v[0] == ' ' || v[0] == '+' || errno || *end || x < INT32_MIN || x > INT32_MAX)
                return bad("not a whole number from -2147483648 to 2147483647");
            e.op = Edit::Op::Int;
            e.i = static_cast<std::int32_t>(x);
        } else if (f.size() == 3 && f[1] == "float") {
            const std::string& v = f[2];
            char* end = nullptr;
            errno = 0;
            double x = v.empty() ? 0 : std::strtod(v.c_str(), &end);
            // strtod also reads inf and nan, which isfinite refuses. The bound is the largest
            // float, so the cast below stays in range.
            if (v.empty() || v[0] == ' ' || *end || !std::isfinite(x) || std::fabs(x) > 3.4028234663852886e38)
                return bad("not a finite number in the range of a float");
            e.op = Edit::Op::Float;
            e.f = static_cast<float>(x);
        } else if (f.size() == 3 && f[1] == "text") {
            if (!Unescape(f[2], e.text)) return bad("the text has an escape that is not \\t, \\n, \\r, \\\\ or \\xHH");
            e.op = Edit::Op::Text;
        } else {
            return bad(shape);
        }
        out.push_back(std::move(e));
    }
    return true;
}

bool LoadEdits(const std::string& path, std::vector<Edit>& out, std::string& error) {
    std::string text, why;
    if (eng::files::ReadFileBounded(path, kMaxEditFile, text, why) != eng::files::ReadFault::None) {
        error = "cannot read " + path + ": " + why;
        return false;
    }
    return ParseEdits(text, out, error);
}

// With a key edited twice, the later edit wins. An empty list still saves.
bool Apply(eng::PrefStore& store, const std::vector<Edit>& edits) {
    for (const Edit& e : edits) {
        switch (e.op) {
            case Edit::Op::Int: store.SetInt(e.key, e.i); break;
            case Edit::Op::Float: store.SetFloat(e.key, e.f); break;
            case Edit::Op::Text: store.SetString(e.key, e.text); break;
            case Edit::Op::Delete: store.DeleteKey(e.key); break;
        }
    }
    return store.Save();
}

}  // namespace prefstext
