// Load and Save of the five values on a small save state and on a 1 GiB
// sparse file: the cost must not depend on the file's size.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "statefile.h"

namespace {

// A save state of `size` bytes, sparse apart from its first 9 KB.
std::string stateFile(long long size) {
    const auto dir = std::filesystem::temp_directory_path();
    const std::string path =
        (dir / ("bench_state_" + std::to_string(size) + "_" + std::to_string(::getpid()) + ".st0"))
            .string();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    char block[9 * 1024] = {};
    if (fd < 0 || ::write(fd, block, sizeof block) != sizeof block || ::ftruncate(fd, size) != 0) {
        std::abort();
    }
    ::close(fd);
    return path;
}

void BM_Load(benchmark::State& state) {
    const std::string path = stateFile(state.range(0));
    for (auto _ : state) {
        auto loaded = quorvane::loadState(path);
        if (!loaded.ok()) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(loaded);
    }
    std::filesystem::remove(path);
}

void BM_Save(benchmark::State& state) {
    const std::string path = stateFile(state.range(0));
    const quorvane::Values values{12, 5, 0, 128, 64};
    for (auto _ : state) {
        if (!quorvane::saveValues(path, values).ok()) state.SkipWithError("save failed");
    }
    std::filesystem::remove(path);
}

constexpr long long kSmall = 9 * 1024;
constexpr long long kHuge = 1LL << 30;

}  // namespace

BENCHMARK(BM_Load)->Arg(kSmall)->Arg(kHuge)->UseRealTime();
BENCHMARK(BM_Save)->Arg(kSmall)->Arg(kHuge)->UseRealTime();
BENCHMARK_MAIN();
