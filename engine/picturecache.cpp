// The picture cache's file: header, entries, checksum; the build's key from its
// executable's build id. Depends on: engine/picturecache.hpp, engine/soundcache (the
// checksum), engine/files (its bounded reader), the dynamic linker's program headers.
#include "engine/picturecache.hpp"

#if !defined(__EMSCRIPTEN__)
#include <link.h>
#endif

#include <bit>
#include <cstring>

#include "engine/bytes.hpp"
#include "engine/files.hpp"
#include "engine/soundcache.hpp"

namespace eng::picturecache {

// Painted pictures are packed into one checksummed file and unpacked again, with a key that ties
// the file to a build. Encode builds header, entries and closing checksum in memory for WriteFile;
// ReadFile tests that same layout step by step and hands over pictures only when all of it holds.
// Integers and pixels are copied just as they lie in memory, which is why byte order is asserted
// here.
static_assert(std::endian::native == std::endian::little, "the cache files are little-endian, as the pixels in memory");

namespace {
constexpr char kMagic[8] = {'B', 'P', 'P', 'I', 'C', 'T', '\n', '\0'};

using bytes::Get32, bytes::Get64;
void put32(std::string& s, std::uint32_t v) { s.append(reinterpret_cast<const char*>(&v), 4); }
void put64(std::string& s, std::uint64_t v) { s.append(reinterpret_cast<const char*>(&v), 8); }

#if !defined(__EMSCRIPTEN__)
// The main program's GNU build id note, hashed.
int findBuildId(dl_phdr_info* info, size_t, void* data) {
    if (info->dlpi_name && info->dlpi_name[0] != '\0') return 0;  // a library, not the program
    auto* key = static_cast<std::uint64_t*>(data);
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& ph = info->dlpi_phdr[i];
        if (ph.p_type != PT_NOTE) continue;
        // Program header addresses are relative to where the program was loaded, so the load base
        // is added.
        const auto* p = reinterpret_cast<const unsigned char*>(info->dlpi_addr + ph.p_vaddr);
        const unsigned char* end = p + ph.p_memsz;
        // A note is a header, a name and a descriptor, the last two each padded to 4 bytes: a
        // 5-byte name takes 8.
        while (p + sizeof(ElfW(Nhdr)) <= end) {
            ElfW(Nhdr) n;
            std::memcpy(&n, p, sizeof n);
            const unsigned char* name = p + sizeof n;
            const unsigned char* desc = name + ((n.n_namesz + 3) & ~3u);
            if (desc + n.n_descsz > end) break;
            if (n.n_type == NT_GNU_BUILD_ID && n.n_namesz == 4 && std::memcmp(name, "GNU", 4) == 0 && n.n_descsz > 0) {
                *key = soundcache::Checksum(desc, n.n_descsz, kFileVersion) | 1;
                return 1;
            }
            p = desc + ((n.n_descsz + 3) & ~3u);
        }
    }
    // A nonzero return ends the walk over loaded objects, so no library's id is taken instead.
    return 1;  // the program has no build id
}
#endif
}  // namespace

const char* Describe(Fault f) {
    switch (f) {
        case Fault::None: return "whole";
        case Fault::Missing: return "missing";
        case Fault::Unreadable: return "cannot be read";
        case Fault::Short: return "cut short";
        case Fault::BadHeader: return "not a picture cache of this version";
        case Fault::WrongKey: return "painted by another build of the game";
        case Fault::BadEntries: return "its entries do not fit the file";
        case Fault::BadChecksum: return "damaged (checksum)";
    }
    // Reached only by a value outside the enumerators; leaving out a default case lets compilers
    // warn about a Fault not handled above.
    return "?";
}

std::uint64_t KeyOfThisBuild() {
    // Worked out on the first call and kept. It stays 0 when no build id is found.
    static const std::uint64_t key = [] {
        std::uint64_t k = 0;
#if !defined(__EMSCRIPTEN__)  // a page keeps its data folder in memory: nothing to keep
        dl_iterate_phdr(&findBuildId, &k);
#endif
        return k;
    }();
    return key;
}

Fault ReadFile(const std::string& path, std::uint64_t key, Pictures& out) {
    // Cleared first and filled only at the very end, so every fault leaves the caller with an
    // empty map.
    out.clear();
    std::string bytes, why;
    switch (files::ReadFileBounded(path, static_cast<std::size_t>(kMaxBytes), bytes, why)) {
        case files::ReadFault::None: break;
        case files::ReadFault::Missing: return Fault::Missing;
        case files::ReadFault::Refused: return Fault::Unreadable;
    }
    const auto size = static_cast<std::uint64_t>(bytes.size());
    // Guarantees room for the header and the 8-byte checksum, so the fixed offsets below are in
    // range and the subtraction for body cannot wrap.
    if (size < kHeaderBytes + 8) return Fault::Short;
    const auto* h = reinterpret_cast<const unsigned char*>(bytes.data());
    if (std::memcmp(h, kMagic, 8) != 0 || Get32(h + 8) != kFileVersion) return Fault::BadHeader;
    // Version and key are compared before the checksum, so another build's file is reported as
    // that, without hashing it all.
    if (Get64(h + 16) != key) return Fault::WrongKey;
    const std::uint32_t count = Get32(h + 12);
    const std::uint64_t body = Get64(h + 24);
    if (body != size - kHeaderBytes - 8) return Fault::BadEntries;
    if (soundcache::Checksum(h, size - 8, 0) != Get64(h + size - 8)) return Fault::BadChecksum;
    const unsigned char* p = h + kHeaderBytes;
    const unsigned char* end = h + size - 8;
    Pictures read;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (end - p < 12) return Fault::BadEntries;
        const std::uint32_t len = Get32(p), w = Get32(p + 4), hh = Get32(p + 8);
        p += 12;
        // Widened to 64 bits before multiplying. With both sides capped at 16384, the pixels take
        // at most 2^30 bytes, so adding len cannot overflow either.
        const std::uint64_t px = static_cast<std::uint64_t>(w) * hh;
        if (w == 0 || hh == 0 || w > 16384 || hh > 16384 || static_cast<std::uint64_t>(end - p) < len + px * 4)
            return Fault::BadEntries;
        Picture& pic = read[std::string(reinterpret_cast<const char*>(p), len)];
        p += len;
        pic.w = static_cast<int>(w);
        pic.h = static_cast<int>(hh);
        pic.pixels.resize(static_cast<std::size_t>(px));
        // Paths have any length, so the pixels may start at an unaligned address; they are copied,
        // not read in place as 32-bit words.
        std::memcpy(pic.pixels.data(), p, static_cast<std::size_t>(px) * 4);
        p += px * 4;
    }
    // Refuses bytes left over after the last entry, and repeated paths: three entries with two
    // paths alike leave only two in the map.
    if (p != end || read.size() != count) return Fault::BadEntries;
    out = std::move(read);
    return Fault::None;
}

std::string Encode(std::uint64_t key, const Pictures& pictures) {
    std::string s(kMagic, 8);
    put32(s, kFileVersion);
    // Provisional, like the zero below: pictures may be skipped, so the true count is known only
    // after the loop.
    put32(s, static_cast<std::uint32_t>(pictures.size()));
    put64(s, key);
    put64(s, 0);  // the entries' bytes, below
    std::uint32_t count = 0;
    for (const auto& [path, pic] : pictures) {
        // A picture whose pixels do not match its size would throw off every entry after it when
        // read back.
        if (pic.w <= 0 || pic.h <= 0 || pic.pixels.size() != static_cast<std::size_t>(pic.w) * pic.h) continue;
        ++count;
        put32(s, static_cast<std::uint32_t>(path.size()));
        put32(s, static_cast<std::uint32_t>(pic.w));
        put32(s, static_cast<std::uint32_t>(pic.h));
        s += path;
        s.append(reinterpret_cast<const char*>(pic.pixels.data()), pic.pixels.size() * 4);
    }
    // One 2x2 picture with a 5-byte path gives 12 + 5 + 16 = 33.
    const std::uint64_t body = s.size() - kHeaderBytes;
    std::memcpy(s.data() + 12, &count, 4);
    std::memcpy(s.data() + 24, &body, 8);
    // Comes after both header fields are patched, since the checksum covers them; it is not part
    // of body.
    put64(s, soundcache::Checksum(s.data(), s.size(), 0));
    return s;
}

bool WriteFile(const std::string& path, std::uint64_t key, const Pictures& pictures, std::string& error) {
    return files::ReplaceFile(path, Encode(key, pictures), false, error);
}

}  // namespace eng::picturecache
