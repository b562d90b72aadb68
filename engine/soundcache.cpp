// The sound cache's files: the header, the checksum, a reader that takes the samples
// straight into their vector (one read of the file, one pass for the checksum) and an
// atomic writer. Depends on: engine/soundcache.hpp, engine/files, POSIX.
#include "engine/soundcache.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstring>

#include "engine/audio.hpp"
#include "engine/bytes.hpp"
#include "engine/files.hpp"

namespace eng::soundcache {

static_assert(std::endian::native == std::endian::little,
              "the cache files are little-endian, as the samples in memory");

namespace {

constexpr char kMagic[8] = {'B', 'P', 'S', 'O', 'U', 'N', 'D', '\n'};
constexpr std::size_t kChecksumAt = 40;

using bytes::Get16, bytes::Get32, bytes::Get64, bytes::Put32, bytes::Put64;

void header(unsigned char* h, std::uint64_t key, std::uint64_t samples) {
    std::memset(h, 0, kHeaderBytes);
    std::memcpy(h, kMagic, 8);
    Put32(h + 8, kFileVersion);
    Put32(h + 12, static_cast<std::uint32_t>(Sound::kSampleRate));
    const std::uint16_t channels = Sound::kChannels, bits = 16;
    std::memcpy(h + 16, &channels, 2);
    std::memcpy(h + 18, &bits, 2);
    Put64(h + 24, key);
    Put64(h + 32, samples);
}

// The sum of the first 40 header bytes seeds the sum of the samples, so one number covers both.
// The checksum's own field starts at byte 40 and stays out of it.
std::uint64_t checksumOf(const unsigned char* h, const void* pcm, std::size_t bytes) {
    return Checksum(pcm, bytes, Checksum(h, kChecksumAt, 0));
}

// Reads exactly `n` bytes; false on an error or an early end.
bool readAll(int fd, void* to, std::size_t n) {
    auto* p = static_cast<char*>(to);
    while (n > 0) {
        ssize_t got = ::read(fd, p, n);
        if (got < 0 && errno == EINTR) continue;
        // Zero means the file ended before n bytes came.
        if (got <= 0) return false;
        p += got;
        n -= static_cast<std::size_t>(got);
    }
    return true;
}

struct Fd {
    int fd;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

const char* Describe(Fault f) {
    switch (f) {
        case Fault::None: return "whole";
        case Fault::Missing: return "missing";
        case Fault::Unreadable: return "cannot be read";
        case Fault::Short: return "cut short";
        case Fault::BadHeader: return "not a sound file of this version";
        case Fault::WrongKey: return "made from another recipe or synthesiser";
        case Fault::WrongLength: return "of the wrong length";
        case Fault::BadChecksum: return "damaged (checksum)";
    }
    return "?";
}

// Eight bytes at a time: each step (xor of an odd multiple, rotation, odd multiply) is a
// one-to-one map of the state, so a change to any one word always changes the sum.
std::uint64_t Checksum(const void* data, std::size_t bytes, std::uint64_t seed) {
    const auto* p = static_cast<const unsigned char*>(data);
    std::uint64_t h = seed ^ 0x243F6A8885A308D3ull;
    auto step = [&h](std::uint64_t w) {
        h ^= w * 0x9E3779B97F4A7C15ull;
        h = std::rotl(h, 29) * 0xBF58476D1CE4E5B9ull;
    };
    std::size_t i = 0;
    for (; i + 8 <= bytes; i += 8) step(Get64(p + i));
    std::uint64_t tail = 0;
    if (bytes > i) std::memcpy(&tail, p + i, bytes - i);
    step(tail);
    step(bytes);
    h ^= h >> 31;
    h *= 0x94D049BB133111EBull;
    h ^= h >> 29;
    return h;
}

Fault ReadFile(const std::string& path, std::uint64_t key, std::vector<std::int16_t>& pcm) {
    pcm.clear();
    // O_NONBLOCK: a pipe put where a cache file goes must not hold the start.
    Fd f{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
    if (f.fd < 0) return errno == ENOENT || errno == ENOTDIR ? Fault::Missing : Fault::Unreadable;
    struct stat st {};
    if (::fstat(f.fd, &st) != 0 || !S_ISREG(st.st_mode)) return Fault::Unreadable;
    const auto size = static_cast<std::uint64_t>(st.st_size);
    if (size < kHeaderBytes) return Fault::Short;
    unsigned char h[kHeaderBytes];
    if (!readAll(f.fd, h, kHeaderBytes)) return Fault::Unreadable;
    if (std::memcmp(h, kMagic, 8) != 0 || Get32(h + 8) != kFileVersion ||
        Get32(h + 12) != static_cast<std::uint32_t>(Sound::kSampleRate) || Get16(h + 16) != Sound::kChannels ||
        Get16(h + 18) != 16 || Get32(h + 20) != 0)
        return Fault::BadHeader;
    if (Get64(h + 24) != key) return Fault::WrongKey;
    const std::uint64_t samples = Get64(h + 32);
    if (samples > kMaxSamples || samples % Sound::kChannels != 0) return Fault::BadHeader;
    if (size != kHeaderBytes + samples * 2) return Fault::WrongLength;
    std::vector<std::int16_t> in(static_cast<std::size_t>(samples));
    if (!readAll(f.fd, in.data(), in.size() * 2)) return Fault::Unreadable;
    if (checksumOf(h, in.data(), in.size() * 2) != Get64(h + kChecksumAt)) return Fault::BadChecksum;
    pcm = std::move(in);
    return Fault::None;
}

std::string Encode(std::uint64_t key, const std::vector<std::int16_t>& pcm) {
    unsigned char h[kHeaderBytes];
    header(h, key, pcm.size());
    Put64(h + kChecksumAt, checksumOf(h, pcm.data(), pcm.size() * 2));
    std::string out(reinterpret_cast<const char*>(h), kHeaderBytes);
    if (!pcm.empty()) out.append(reinterpret_cast<const char*>(pcm.data()), pcm.size() * 2);
    return out;
}

bool WriteFile(const std::string& path, std::uint64_t key, const std::vector<std::int16_t>& pcm, std::string& error) {
    // Not synced: a file lost to a crash is only made again.
    return files::ReplaceFile(path, Encode(key, pcm), false, error);
}

}  // namespace eng::soundcache
