// Store write cost on the calling thread, and how long until a returned write is on disk.
// Runs in a fresh save directory under $FB_BENCH_DIR (default: the working directory, so that the
// figures come from a real disk rather than a memory file system).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Log.h"
#include "engine/store/Store.h"

namespace fs = std::filesystem;
using engine::Store;
using Clock = std::chrono::steady_clock;

namespace {

fs::path g_dir;
std::vector<std::string> g_keys;

void BM_SetInt(benchmark::State& state) {
  Store s(Store::Kind::Obscured);
  s.Open(g_dir / "gb");
  int i = 0;
  for (auto _ : state) {
    s.SetInt(g_keys[i % g_keys.size()], i);
    ++i;
  }
}
BENCHMARK(BM_SetInt)->MinTime(1.0);

void BM_SetString(benchmark::State& state) {
  Store s(Store::Kind::Obscured);
  s.Open(g_dir / "gb");
  const std::string value(64, 'v');
  int i = 0;
  for (auto _ : state) s.SetString(g_keys[i++ % g_keys.size()], value);
}
BENCHMARK(BM_SetString)->MinTime(0.5);

void BM_GetInt(benchmark::State& state) {
  Store s(Store::Kind::Obscured);
  s.Open(g_dir / "gb");
  for (size_t k = 0; k < g_keys.size(); ++k) s.SetInt(g_keys[k], int(k));
  int i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(s.GetInt(g_keys[i++ % g_keys.size()]));
}
BENCHMARK(BM_GetInt)->MinTime(0.3);

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct Stats {
  double median, p99, max;
};
Stats Summarise(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  auto at = [&](double q) { return v[std::min(v.size() - 1, size_t(q * double(v.size())))]; };
  return {at(0.5), at(0.99), v.back()};
}

// Writes one at a time with `gap` between them; returns each write's time on the calling thread.
std::vector<double> TimedWrites(Store& s, int count, std::chrono::microseconds gap) {
  std::vector<double> ms;
  ms.reserve(count);
  auto next = Clock::now();
  for (int i = 0; i < count; ++i) {
    const std::string& key = g_keys[i % g_keys.size()];
    auto t0 = Clock::now();
    s.SetInt(key, i);
    ms.push_back(Ms(Clock::now() - t0));
    if (gap.count() > 0) {
      next += gap;
      std::this_thread::sleep_until(next);
    }
  }
  return ms;
}

void Report(const char* what, const Stats& st) {
  std::printf("%-44s median %.4f ms, p99 %.4f ms, max %.3f ms\n", what, st.median, st.p99, st.max);
}

}  // namespace

int main(int argc, char** argv) {
  engine::Log::SetQuiet(true);
  const char* base = std::getenv("FB_BENCH_DIR");
  std::string tmpl = (fs::path(base && *base ? base : ".") / "store-bench-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) {
    std::perror("store_bench: cannot make a bench directory");
    return 1;
  }
  g_dir = fs::absolute(tmpl);
  for (int k = 0; k < 64; ++k) g_keys.push_back("CurrentStar_" + std::to_string(k));

  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  Store s(Store::Kind::Obscured);
  if (!s.Open(g_dir / "timed")) return 1;
  TimedWrites(s, 500, std::chrono::microseconds(0));  // warm up

  // A burst: writes back to back while the syncer flushes behind them.
  auto burst = TimedWrites(s, 20000, std::chrono::microseconds(0));
  // Paced: one write per millisecond, each usually landing while a flush is in progress.
  auto paced = TimedWrites(s, 3000, std::chrono::microseconds(1000));
  // Game-like: one write per frame at 60 fps.
  auto frames = TimedWrites(s, 240, std::chrono::microseconds(16667));

  // Time to disk: from a write returning to the syncer having flushed it.
  std::vector<double> toDisk;
  for (int i = 0; i < 300; ++i) {
    s.SetInt(g_keys[i % g_keys.size()], i);
    const uint64_t mine = s.WrittenCount();
    auto t0 = Clock::now();
    while (s.DurableCount() < mine) std::this_thread::yield();
    toDisk.push_back(Ms(Clock::now() - t0));
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
  }
  // Sync() on the calling thread, for comparison with a flush per write.
  std::vector<double> syncCall;
  for (int i = 0; i < 200; ++i) {
    s.SetInt(g_keys[i % g_keys.size()], i);
    auto t0 = Clock::now();
    s.Sync();
    syncCall.push_back(Ms(Clock::now() - t0));
  }
  s.Close();
  std::error_code ec;
  fs::remove_all(g_dir, ec);

  std::vector<double> all = burst;
  all.insert(all.end(), paced.begin(), paced.end());
  all.insert(all.end(), frames.begin(), frames.end());
  std::printf("\n");
  Report("write, burst of 20000:", Summarise(burst));
  Report("write, one per ms (3000):", Summarise(paced));
  Report("write, one per 60 fps frame (240):", Summarise(frames));
  Report("time to disk after a write (300):", Summarise(toDisk));
  Report("Sync() after a write (200):", Summarise(syncCall));
  const Stats st = Summarise(all);
  std::printf("store write: median %.4f ms, p99 %.4f ms\n", st.median, st.p99);
  std::fflush(stdout);
  return 0;
}
