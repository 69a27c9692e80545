#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

/// Times `ours`, and reports its best time over the peer's best. The benchmark must use manual time.
void CompareWithPeer(benchmark::State& state, auto&& ours, auto&& peer) {
  const auto secondsOf = [](auto&& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  double ourBest = 1e9;
  double peerBest = 1e9;
  for (auto _ : state) {
    const double seconds = secondsOf(ours);
    state.SetIterationTime(seconds);
    ourBest = std::min(ourBest, seconds);
    peerBest = std::min(peerBest, secondsOf(peer));
  }
  state.counters["ratio"] = ourBest / peerBest;
}
