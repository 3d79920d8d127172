// The model download against a loopback server whose every reply (status line, headers, body) is
// the fuzz input, resuming from a partial file of the input's choosing. Whatever the host sends, a
// completed download is the catalogue's file and no partial file grows beyond the catalogue's size.
// Redirects are kept on the loopback server: a Location that leaves it is rewritten.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/model_download.h"
#include "replay_server.h"
#include "support/engine_fixture.h"

namespace {

namespace fs = std::filesystem;

// A Location header may only name a path on this server.
std::string keep_redirects_local(std::string reply) {
  return fuzzing::aim_locations(std::move(reply), "/u/ggml-tiny.bin");
}

struct Harness {
  testing_support::EngineFixture f;
  fuzzing::ReplayServer server;
  engine::DownloadSettings settings;
  const std::string official = testing_support::model_bytes(testing_support::EngineFixture::kTinySize, 'a');
  Harness() {
    settings.mirror_prefix = server.url("/m/");
    settings.upstream_prefix = server.url("/u/");
    settings.support_email = "help@parlune.example";
    settings.connect_limit = std::chrono::milliseconds(1000);
    settings.head_limit = std::chrono::milliseconds(300);
    settings.stall_limit = std::chrono::milliseconds(300);
    settings.retry_pause = std::chrono::milliseconds(0);
    settings.tries_per_source = 1;
    fs::create_directories(f.models());
  }
};

[[noreturn]] void fail_property(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Harness* h = new Harness;
  if (size == 0) return 0;
  const fs::path final_path = h->f.models() / "ggml-tiny.bin";
  const fs::path partial = h->f.models() / "ggml-tiny.bin.partial";
  std::error_code ignored;
  fs::remove(final_path, ignored);
  fs::remove(partial, ignored);
  // The first byte: how much of the model an earlier download left behind.
  const std::size_t have = data[0] * h->official.size() / 256;
  if (have > 0) testing_support::write_file(partial, h->official.substr(0, have));
  h->server.set_reply(keep_redirects_local(std::string(reinterpret_cast<const char*>(data) + 1, size - 1)));

  std::atomic<bool> cancel{false};
  auto end = engine::download_model_file(h->f.ctx, h->settings, "tiny", cancel, [](auto, auto, const auto&) {});
  if (fs::exists(partial) && fs::file_size(partial) > h->official.size())
    fail_property("the partial file grew beyond the catalogue's size");
  if (end && *end == engine::DownloadEnd::completed && read_file(final_path) != h->official)
    fail_property("a completed download is not the catalogue's file");
  return 0;
}
