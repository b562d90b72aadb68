// Benchmarks of the sound synthesis: every effect and both music loops, as made at
// start-up, one after another and as Preload makes them (the whole set must stay well
// under 200 ms in a Release build), and the slowest single sounds.
// Depends on: engine/synth, game/shell/audio/GameSounds, Google Benchmark.
#include <benchmark/benchmark.h>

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

}  // namespace
