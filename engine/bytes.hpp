// Little-endian numbers at a place in a byte buffer, as the cache files store them (the
// machines the game runs on are little-endian; each file format asserts it).
#pragma once

#include <cstdint>
#include <cstring>

namespace eng::bytes {

template <class T>
T Get(const unsigned char* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
template <class T>
void Put(unsigned char* p, T v) {
    std::memcpy(p, &v, sizeof v);
}

inline std::uint16_t Get16(const unsigned char* p) { return Get<std::uint16_t>(p); }
inline std::uint32_t Get32(const unsigned char* p) { return Get<std::uint32_t>(p); }
inline std::uint64_t Get64(const unsigned char* p) { return Get<std::uint64_t>(p); }
inline void Put32(unsigned char* p, std::uint32_t v) { Put(p, v); }
inline void Put64(unsigned char* p, std::uint64_t v) { Put(p, v); }

}  // namespace eng::bytes
