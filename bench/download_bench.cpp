// The model download against `curl -o` of the same URL, in the same run: a 512 MiB file from a
// loopback server, hashed while it streams and renamed into place (ours) or only written (curl's).
// The ratio of the two byte rates is what matters; the server and the disk are shared by both.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>

#include "engine/model_download.h"
#include "support/engine_fixture.h"
#include "support/loopback_http_server.h"
#include "util/process_runner.h"

namespace {

namespace fs = std::filesystem;
constexpr std::size_t kSize = 512u << 20;

struct Setup {
  testing_support::EngineFixture f;
  testing_support::LoopbackHttpServer server;
  engine::DownloadSettings settings;
  std::string body;

  Setup() {
    body.resize(kSize);
    std::uint64_t x = 0x9E3779B97F4A7C15ull;
    for (std::size_t i = 0; i + 8 <= kSize; i += 8) {  // incompressible, so nothing is cheaper than real
      x ^= x << 13, x ^= x >> 7, x ^= x << 17;
      std::memcpy(&body[i], &x, 8);
    }
    std::memcpy(body.data(), "lmgg", 4);
    f.set_row("small", kSize, body);
    auto reply = testing_support::reply(200, "OK");
    reply.body = std::make_shared<const std::string>(body);
    server.script("/m/ggml-small.bin", {reply});
    settings.mirror_prefix = server.url("/m/");
    settings.upstream_prefix = server.url("/u/");
  }
};

Setup& setup() {
  static Setup s;
  return s;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

bool download_once(Setup& s) {
  std::atomic<bool> cancel{false};
  fs::remove_all(s.f.models());
  auto end = engine::download_model_file(s.f.ctx, s.settings, "small", cancel, [](auto, auto, const auto&) {});
  return end && *end == engine::DownloadEnd::completed;
}

bool curl_once(Setup& s, const fs::path& out) {
  fs::remove(out);
  auto run = util::run_process({"/usr/bin/curl", {"-s", "-o", out.string(), s.server.url("/m/ggml-small.bin")}});
  return run && run->run.exit_code == 0 && fs::file_size(out) == kSize;
}

// Each iteration runs both, one after the other, so that both meet the same machine load; the time
// reported is ours, the counters give both rates and their ratio (ours / curl's).
void BM_DownloadAgainstCurl(benchmark::State& state) {
  auto& s = setup();
  const fs::path out = s.f.temp.path() / "curl.bin";
  double ours = 0, curls = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    if (!download_once(s)) state.SkipWithError("download failed");
    const double took = seconds_since(start);
    ours += took;
    state.SetIterationTime(took);
    start = std::chrono::steady_clock::now();
    if (!curl_once(s, out)) state.SkipWithError("curl failed");
    curls += seconds_since(start);
  }
  const double bytes = static_cast<double>(state.iterations()) * kSize;
  state.counters["ours_MiBps"] = bytes / ours / (1 << 20);
  state.counters["curl_MiBps"] = bytes / curls / (1 << 20);
  state.counters["ratio"] = curls / ours;
}

BENCHMARK(BM_DownloadAgainstCurl)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(8);

}  // namespace

BENCHMARK_MAIN();
