// Texts by tag: the installed resolver and the placeholder filling.
#include "engine/strings.hpp"

namespace eng::strings {

namespace {
// A function-local static is built on first call, so a resolver can be installed even during
// another file's static initialisation.
Resolver& resolver() {
    static Resolver r;
    return r;
}
std::uint64_t g_generation = 1;
}  // namespace

void SetResolver(Resolver r) {
    resolver() = std::move(r);
    ++g_generation;
}

void Changed() { ++g_generation; }

std::uint64_t Generation() { return g_generation; }

// One pass from left to right: inserted arguments are not scanned again, so braces inside them
// stay as they are. "{{0}" gives "{0}", as the doubled brace is tested first.
std::string Format(const std::string& text, const std::vector<std::string>& args) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '{' && i + 1 < text.size() && text[i + 1] == '{') {
            out += '{';
            ++i;
        } else if (c == '{' && i + 2 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '9' && text[i + 2] == '}' &&
                   static_cast<size_t>(text[i + 1] - '0') < args.size()) {
            out += args[static_cast<size_t>(text[i + 1] - '0')];
            // With the loop's own step this passes all three characters of the placeholder.
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

std::string Lookup(const std::string& tag, const std::vector<std::string>& args) {
    const Resolver& r = resolver();
    return Format(r ? r(tag) : tag, args);
}

std::string Score(long long value) {
    const bool neg = value < 0;
    const std::string digits = std::to_string(neg ? -value : value);
    std::string out;
    const size_t n = digits.size();
    for (size_t i = 0; i < n; ++i) {
        out += digits[i];
        // Digits still to come: in 1231 three are left after the first 1, so a comma follows; zero
        // left adds none at the end.
        const size_t left = n - 1 - i;
        if (left > 0 && left % 3 == 0) out += ',';
    }
    return neg ? "-" + out : out;
}

}  // namespace eng::strings
