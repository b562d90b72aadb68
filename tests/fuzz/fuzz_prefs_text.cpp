// Fuzz target: the --set-prefs text. Any text parses or is refused naming its line; what
// parses, applied to a store, lists back (--print-prefs) as a text that parses to the
// same edits and lists the same again.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/PrefsText.hpp"
#include "engine/prefs.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<prefstext::Edit> edits;
    std::string error;
    if (!prefstext::ParseEdits(text, edits, error)) {
        if (error.empty()) __builtin_trap();
        return 0;
    }
    eng::PrefStore store;  // in memory only
    prefstext::Apply(store, edits);
    const std::string listing = prefstext::Listing(store);
    std::vector<prefstext::Edit> again;
    if (!prefstext::ParseEdits(listing, again, error)) __builtin_trap();
    eng::PrefStore copy;
    prefstext::Apply(copy, again);
    if (prefstext::Listing(copy) != listing) __builtin_trap();
    return 0;
}
