// Benchmarks of the sound synthesis: every effect and both music loops, as made at
// start-up, one after another and as Preload makes them (the whole set must stay well
// under 200 ms in a Release build), and the slowest single sounds; then what a returning
// player's start pays instead: a sound read back from the disk cache, as a ratio to
// making it (`load_to_make`, the lower the better).
// Depends on: engine/synth, game/shell/audio/GameSounds, Google Benchmark.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/synth.hpp"
#include "game/shell/audio/GameSounds.hpp"

namespace {

void BM_SynthWholeSet(benchmark::State& state) {
    RegisterGameSounds();
    for (auto _ : state) {
        for (const auto& n : eng::synth::EffectNames()) benchmark::DoNotOptimize(eng::synth::Generate(n));
        for (const auto& n : eng::synth::MusicNames()) benchmark::DoNotOptimize(eng::synth::Generate(n));
    }
}
BENCHMARK(BM_SynthWholeSet)->Unit(benchmark::kMillisecond);

// What start-up pays: the loops on their own threads beside the effects.
void BM_SynthPreloadPath(benchmark::State& state) {
    RegisterGameSounds();
    for (auto _ : state) benchmark::DoNotOptimize(eng::synth::GenerateAll());
}
BENCHMARK(BM_SynthPreloadPath)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SynthOne(benchmark::State& state, const char* name) {
    RegisterGameSounds();
    for (auto _ : state) benchmark::DoNotOptimize(eng::synth::Generate(name));
}
BENCHMARK_CAPTURE(BM_SynthOne, musicGame, "musicGame")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SynthOne, musicMenu, "musicMenu")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SynthOne, bomb, "bomb")->Unit(benchmark::kMillisecond);

// Reads the sounds back from a warm cache folder (the files in the page cache, as on a
// returning player's second start of the day) through the game's own path: the recipe,
// its key, the file and its checksum. The counter is the time of a read over the time of
// making the same sounds (the best of three).
void cacheLoadToMake(benchmark::State& state, const std::vector<std::string>& names) {
    RegisterGameSounds();
    char t[] = "/tmp/blockpuzzle-bench-sounds-XXXXXX";
    const std::string dir = ::mkdtemp(t);
    eng::synth::SetCacheFolder(dir);
    for (const auto& n : names) eng::synth::MakeOrLoad(n);  // made and written once
    using clock = std::chrono::steady_clock;
    const auto start = clock::now();
    for (auto _ : state)
        for (const auto& n : names) benchmark::DoNotOptimize(eng::synth::MakeOrLoad(n));
    const double load =
        std::chrono::duration<double>(clock::now() - start).count() / static_cast<double>(state.iterations());
    double make = 1e9;
    for (int i = 0; i < 3; ++i) {
        const auto t0 = clock::now();
        for (const auto& n : names) benchmark::DoNotOptimize(eng::synth::Generate(n));
        make = std::min(make, std::chrono::duration<double>(clock::now() - t0).count());
    }
    state.counters["load_to_make"] = load / make;
    eng::synth::SetCacheFolder("");
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}
void BM_CacheLoadToMakeMusic(benchmark::State& state) { cacheLoadToMake(state, {"musicGame"}); }
BENCHMARK(BM_CacheLoadToMakeMusic)->Unit(benchmark::kMillisecond);
void BM_CacheLoadToMakeWholeSet(benchmark::State& state) {
    RegisterGameSounds();
    std::vector<std::string> names = eng::synth::EffectNames();
    names.insert(names.end(), eng::synth::MusicNames().begin(), eng::synth::MusicNames().end());
    cacheLoadToMake(state, names);
}
BENCHMARK(BM_CacheLoadToMakeWholeSet)->Unit(benchmark::kMillisecond);

}  // namespace
