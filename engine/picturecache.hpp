// The picture cache: the pixels of the pictures a start painted, kept in one file of the
// data folder, so that a returning player's next start reads them instead of painting
// them again. The file is a 32-byte header, the entries, then a checksum:
//   0  "BPPICT\n\0"          8 bytes
//   8  file version          u32 (kFileVersion)
//   12 entries               u32
//   16 key                   u64 (what the pictures were painted by: KeyOfThisBuild)
//   24 bytes of entries      u64
// then per entry: the path's length (u32), its width and height (u32 each), the path,
// and width x height pixels (u32, 0xAARRGGBB); then a u64 checksum of every byte before
// it. All little-endian. A file that is short, has another header or key, entries that
// run past its end or disagree with their count, or a wrong checksum is refused whole
// with the fault: the caller paints the pictures and writes the file again.
// Limits: POSIX only; little-endian hosts only.
// Depends on: engine/soundcache (the checksum), engine/files.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace eng::picturecache {

// Bump with any change to the layout above.
inline constexpr std::uint32_t kFileVersion = 1;
inline constexpr std::size_t kHeaderBytes = 32;
// No cache is larger (a start's pictures take a few megabytes).
inline constexpr std::uint64_t kMaxBytes = std::uint64_t{1} << 28;

struct Picture {
    int w = 0, h = 0;
    std::vector<std::uint32_t> pixels;
};
using Pictures = std::map<std::string, Picture>;

enum class Fault {
    None,         // read whole
    Missing,      // no file (the first start, or deleted)
    Unreadable,   // it is there but cannot be opened or read, is not a plain file, or is too large
    Short,        // shorter than the header and checksum
    BadHeader,    // not a picture cache of this format or version
    WrongKey,     // painted by another build of the game
    BadEntries,   // the entries run past the file's end or disagree with their count
    BadChecksum,  // the bytes were changed
};
const char* Describe(Fault f);

// A key for this build of the game: its executable's build id (as the linker wrote it),
// which changes with any change to the code that paints. 0 when the executable has none:
// then no cache is read or written.
std::uint64_t KeyOfThisBuild();

// Reads the file at `path` when it is whole and keyed `key`; otherwise `out` is left
// empty and the fault says why.
Fault ReadFile(const std::string& path, std::uint64_t key, Pictures& out);
std::string Encode(std::uint64_t key, const Pictures& pictures);
// Written through a temporary file renamed over the old one (not synced: a file cut
// short by a crash fails its checksum and is written again).
bool WriteFile(const std::string& path, std::uint64_t key, const Pictures& pictures, std::string& error);

}  // namespace eng::picturecache
