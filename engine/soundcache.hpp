// The files of the sound cache: one made sound's samples on disk, so that a later start
// reads them instead of making them again. A file is a 48-byte header then the samples:
//   0  "BPSOUND\n"           8 bytes
//   8  file version          u32 (kFileVersion)
//   12 sample rate           u32
//   16 channels, bits        u16, u16 (2, 16)
//   20 zero                  u32
//   24 key                   u64 (what the samples were made from: synth::KeyOf)
//   32 samples               u64 (interleaved 16-bit samples that follow)
//   40 checksum              u64 (of bytes 0 to 39 and every sample byte)
// all little-endian, the samples too. A file that is short, has another header, another
// key, a length that disagrees with its header or a wrong checksum is refused with the
// fault; the caller makes the sound again and writes it over.
// Limits: POSIX only; little-endian hosts only.
// Depends on: engine/audio.hpp (the sample format).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace eng::soundcache {

// Bump with any change to the layout above.
inline constexpr std::uint32_t kFileVersion = 1;
inline constexpr std::size_t kHeaderBytes = 48;
// No sound is longer: 2^27 samples are over 25 minutes of stereo.
inline constexpr std::uint64_t kMaxSamples = std::uint64_t{1} << 27;

enum class Fault {
    None,         // read whole
    Missing,      // no file or no folder (the first start, or deleted)
    Unreadable,   // it is there but cannot be opened or read, or is not a plain file
    Short,        // shorter than the header
    BadHeader,    // not a sound file of this format, version, rate or channels
    WrongKey,     // made from another recipe or by another version of the synthesiser
    WrongLength,  // its size disagrees with the header's count of samples
    BadChecksum,  // the bytes were changed
};
// A few words for a log line.
const char* Describe(Fault f);

// The checksum the files carry (seed: the header's bytes before it).
std::uint64_t Checksum(const void* data, std::size_t bytes, std::uint64_t seed);

// Reads the file at `path` into `pcm` when it is whole and keyed `key`; otherwise `pcm`
// is left empty and the fault says why.
Fault ReadFile(const std::string& path, std::uint64_t key, std::vector<std::int16_t>& pcm);

// The bytes of a file holding `pcm` under `key`.
std::string Encode(std::uint64_t key, const std::vector<std::int16_t>& pcm);

// Writes the file at `path` through a temporary file in the same folder that is then
// renamed over it, so that a reader sees the old file or the new one, never a part. Not
// synced: a file cut short by a crash fails its checksum and is made again. False, with
// `error` set to one line, when the file could not be written (nothing is left behind).
bool WriteFile(const std::string& path, std::uint64_t key, const std::vector<std::int16_t>& pcm, std::string& error);

}  // namespace eng::soundcache
