// Cost of a durable preference write (one commit and fsync) against a read from memory.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/platform/PrefStore.h"

namespace {

namespace fs = std::filesystem;

// A store in its own temporary folder, removed afterwards.
class TempStore {
  public:
    TempStore()
        : dir_(fs::temp_directory_path() / ("lamplit-prefs-bench-" + std::to_string(getpid()))) {
        fs::remove_all(dir_);
        store_ = engine::PrefStore::Open(dir_ / "prefs.db");
    }
    ~TempStore() {
        store_.reset();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    engine::PrefStore& Store() { return *store_; }

  private:
    fs::path dir_;
    std::unique_ptr<engine::PrefStore> store_;
};

void BM_DurablePrefWrite(benchmark::State& state) {
    TempStore temp;
    if (!temp.Store().IsDurable()) {
        state.SkipWithError("no file-backed store in the temporary folder");
        return;
    }
    int value = 0;
    // A new value every time: writing the same value again is skipped without a commit.
    for (auto _ : state) temp.Store().SetInt("settings.volume", ++value);
}
BENCHMARK(BM_DurablePrefWrite)->UseRealTime();

void BM_PrefRead(benchmark::State& state) {
    TempStore temp;
    for (int i = 0; i < 50; ++i) temp.Store().SetInt("settings.key" + std::to_string(i), i);
    for (auto _ : state) benchmark::DoNotOptimize(temp.Store().GetInt("settings.key25"));
}
BENCHMARK(BM_PrefRead);

}  // namespace
