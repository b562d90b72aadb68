// Fuzz target: the sound cache's file reader, which reads whatever is on the player's
// disk. The bytes are written as a cache file and read under the key they claim and
// under another; a file taken must be exactly what the writer would write for its
// samples. Then the game's path reads the same bytes as a cached sound: whatever they
// are, it ends with the sound's right samples and a whole file in their place.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "engine/log.hpp"
#include "engine/soundcache.hpp"
#include "engine/synth.hpp"
#include "FuzzFolder.hpp"

namespace {
std::string folder() {
    static std::string dir = [] { return FuzzFolder("sounds"); }();
    return dir;
}

eng::synth::Score chirp() {
    eng::synth::Score sc;
    eng::synth::Voice v = eng::synth::tone(eng::synth::Wave::Pulse, 0, 0.01, 700, 0.5f);
    v.f1 = 1400;
    v.glide = 0.01;
    sc.add(v);
    return sc;
}

const std::vector<std::int16_t>& chirpSamples() {
    static const std::vector<std::int16_t> pcm = eng::synth::Bounce("fuzzChirp", chirp()).samples();
    return pcm;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace sc = eng::soundcache;
    static const bool once = [] {
        eng::synth::Register("fuzzChirp", eng::synth::Kind::Effect, chirp);
        eng::synth::SetCacheFolder(folder());
        return true;
    }();
    (void)once;
    const std::string path = folder() + "/fuzzChirp.pcm";
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    auto put = [&] { std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes; };
    put();

    std::uint64_t claimed = 0;
    if (size >= 32) std::memcpy(&claimed, data + 24, 8);
    for (std::uint64_t key : {claimed, claimed ^ 1}) {
        std::vector<std::int16_t> pcm;
        const sc::Fault f = sc::ReadFile(path, key, pcm);
        if (f == sc::Fault::None) {
            if (sc::Encode(key, pcm) != bytes) std::abort();  // took a file the writer would not write
        } else if (!pcm.empty()) {
            std::abort();  // a refused file gave samples
        }
    }

    const eng::Sound s = eng::synth::MakeOrLoad("fuzzChirp");
    if (s.samples() != chirpSamples()) std::abort();
    std::vector<std::int16_t> back;
    if (sc::ReadFile(path, eng::synth::KeyOf(chirp()), back) != sc::Fault::None || back != chirpSamples()) std::abort();
    return 0;
}
