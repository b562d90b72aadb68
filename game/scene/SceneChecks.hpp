// The numbers of the scene data, read with their ranges: a value that is not a whole
// number, or lies outside what the game can play, throws with the entry and the fault in
// one line ("shapes[3] (id 4) weight: 2000000000 is out of range (0 to 1000)").
#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace scenecheck {

inline constexpr int kMaxShapeId = 1000000;
inline constexpr int kMaxShapeCell = 19;  // a square's row or column in its shape: within the largest board
inline constexpr int kMaxWeight = 1000;   // copies of a shape in the dealing pool
inline constexpr int kMinCellSide = 20;   // smaller cells cannot be hit by a finger
inline constexpr int kMaxCellSide = 400;
inline constexpr int kMaxBlockSpace = 100;
inline constexpr int kMaxBoardSpan = 1080;  // the canvas width, in layout units
inline constexpr int kMaxRescues = 100;

// The value as an int in [lo, hi]; `what` names it in the message.
inline int wholeValue(const nlohmann::json& v, const std::string& what, int lo, int hi) {
    auto range = [&] { return " (" + std::to_string(lo) + " to " + std::to_string(hi) + ")"; };
    if (!v.is_number_integer()) {
        if (v.is_number()) throw std::runtime_error(what + ": " + v.dump() + " is not a whole number");
        throw std::runtime_error(what + ": not a number");
    }
    if (v.is_number_unsigned()) {
        auto u = v.get<std::uint64_t>();
        if (hi < 0 || u > static_cast<std::uint64_t>(hi) || (lo > 0 && u < static_cast<std::uint64_t>(lo)))
            throw std::runtime_error(what + ": " + v.dump() + " is out of range" + range());
        return static_cast<int>(u);
    }
    auto i = v.get<std::int64_t>();
    if (i < lo || i > hi) throw std::runtime_error(what + ": " + v.dump() + " is out of range" + range());
    return static_cast<int>(i);
}

// Field `name` of object `o` (which must have it), named "<entry> <name>".
inline int whole(const nlohmann::json& o, const char* name, const std::string& entry, int lo, int hi) {
    return wholeValue(o.at(name), entry.empty() ? std::string(name) : entry + " " + name, lo, hi);
}

// Element `i` of array `a`.
inline int wholeAt(const nlohmann::json& a, size_t i, const std::string& what, int lo, int hi) {
    return wholeValue(a.at(i), what, lo, hi);
}

// A list of whole numbers, each named "<name>[i]".
inline std::vector<int> wholeList(const nlohmann::json& a, const std::string& name, int lo, int hi) {
    if (!a.is_array()) throw std::runtime_error(name + ": not a list");
    std::vector<int> out;
    out.reserve(a.size());
    for (size_t i = 0; i < a.size(); ++i) out.push_back(wholeValue(a[i], name + "[" + std::to_string(i) + "]", lo, hi));
    return out;
}

}  // namespace scenecheck
