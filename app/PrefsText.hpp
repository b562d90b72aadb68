// The preference store as text: the listing --print-prefs writes (and the script's
// `prefs FILE` line), and the edit files --set-prefs reads. One entry a line: key, tab,
// int / float / text, tab, value; tab, line break, carriage return and backslash in keys
// and texts written as \t, \n, \r and \\, every other control character as \xHH.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/prefs.hpp"

namespace prefstext {

std::string Escape(const std::string& s);
// The inverse of Escape; false for a lone backslash or an escape Escape never writes.
bool Unescape(const std::string& s, std::string& out);

// Every key of the store, sorted, one line each (floats to 9 digits: exact).
std::string Listing(const eng::PrefStore& store);

// One line of a --set-prefs file: `key TAB int|float|text TAB value` or `key TAB delete`.
struct Edit {
    std::string key;
    enum class Op { Int, Float, Text, Delete } op = Op::Delete;
    std::int32_t i = 0;
    float f = 0;
    std::string text;
};
// Reads a whole file of edits; blank lines are skipped. On a bad line returns false with
// `error` naming the line number and what was expected.
bool ParseEdits(const std::string& text, std::vector<Edit>& out, std::string& error);
// LoadEdits reads a regular file of at most kMaxEditFile bytes (a pipe, a device or a
// larger file is refused before it is read).
constexpr std::size_t kMaxEditFile = 16u << 20;
bool LoadEdits(const std::string& path, std::vector<Edit>& out, std::string& error);
// Applies the edits in order and flushes them; false when the store refused the flush.
bool Apply(eng::PrefStore& store, const std::vector<Edit>& edits);

}  // namespace prefstext
