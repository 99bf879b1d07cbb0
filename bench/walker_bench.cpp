// The walker's cost per tick over a long run that visits every mode, and
// the heap allocations its ticks make (there should be none).

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <random>

#include "walker/behaviour.h"

namespace {

std::atomic<long> allocations{0};

}  // namespace

// GCC sees malloc behind the replaced operator new and warns about the
// free behind the replaced delete, which is the matching pair here.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace mekkoro;

void WalkerTickMixed(benchmark::State& state) {
    SeededRandom random;
    Walker walker;
    Stage stage = DesignStage(10560, 8790, 15, 15, 28800);
    ApplyStartValues(walker, stage, random);
    // Orders now and then, so that jumps, shots and falls come often enough
    // for the run to spend real time in every mode.
    std::minstd_rand orders(1);
    const long before = allocations.load();
    for (auto _ : state) {
        const unsigned roll = orders() % 64;
        if (roll == 0) walker.JumpRequest = true;
        if (roll == 1) walker.CannonRequest = true;
        if (roll == 2) walker.FallRequest = true;
        WalkerTick(walker, stage, random);
        benchmark::DoNotOptimize(stage);
    }
    state.counters["allocs/tick"] = benchmark::Counter(
        static_cast<double>(allocations.load() - before) / static_cast<double>(state.iterations()));
}
BENCHMARK(WalkerTickMixed)->MinTime(1.0);

void WalkerTickPlainWalk(benchmark::State& state) {
    SeededRandom random;
    Walker walker;
    Stage stage = DesignStage(10560, 8790, 15, 15, 28800);
    ApplyStartValues(walker, stage, random);
    for (auto _ : state) {
        WalkerTick(walker, stage, random);
        benchmark::DoNotOptimize(stage);
    }
}
BENCHMARK(WalkerTickPlainWalk)->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
