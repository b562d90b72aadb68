// Cost of one profile change: a flush of one changed key on a store of about 80 keys in a
// file on disk (wall time, since most of it is the sync). The target is under 2 ms.
// Depends on: engine/prefs, Google Benchmark.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "engine/prefs.hpp"

namespace {

void BM_PrefsFlushOneKey(benchmark::State& state) {
    char tmpl[] = "/tmp/prefs_bench_XXXXXX";
    if (!::mkdtemp(tmpl)) {
        state.SkipWithError("mkdtemp failed");
        return;
    }
    const std::string dir = tmpl;
    {
        eng::PrefStore store(dir + "/prefs.db");
        if (!store.lastError().empty()) {
            state.SkipWithError(store.lastError().c_str());
        } else {
            for (int i = 0; i < 70; ++i) store.SetInt("int" + std::to_string(i), i);
            for (int i = 0; i < 6; ++i) store.SetFloat("float" + std::to_string(i), 0.5f * static_cast<float>(i));
            for (int i = 0; i < 4; ++i) store.SetString("text" + std::to_string(i), "Player " + std::to_string(i));
            store.Save();
            std::int32_t v = 0;
            for (auto _ : state) {
                store.SetInt("int7", ++v);
                if (!store.Save()) state.SkipWithError("flush failed");
            }
        }
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}
BENCHMARK(BM_PrefsFlushOneKey)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

}  // namespace
