// The engine's context over fakes and private folders: a local data folder (engine home
// local/Parlune/quiren), a test catalogue whose "tiny" and "base" rows accept small generated
// model files, fake hardware facts and a hardware probe of its own.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "engine/engine_context.h"
#include "platform/fake/fake_hardware_facts.h"
#include "platform/fake/fake_platform.h"
#include "support/temp_dir.h"
#include "util/sha256.h"

namespace testing_support {

// A GGML-looking file: the magic, then `size - 4` bytes that depend on `seed`.
inline std::string model_bytes(std::size_t size, char seed = 'a') {
  std::string bytes = "lmgg";
  for (std::size_t i = 4; i < size; ++i) bytes += static_cast<char>(seed + i % 7);
  return bytes;
}

inline void write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

struct EngineFixture {
  TempDir temp;
  platform::fake::FakeEnvironment env;
  platform::fake::FakeFolders folders;
  platform::fake::FakeClock clock;
  platform::fake::FakeHardwareFacts facts;
  engine::HardwareProbe probe{std::chrono::milliseconds(20)};  // after `facts`: its re-probe ends first
  engine::ModelCatalog catalog = engine::builtin_model_catalog();
  engine::EngineContext ctx{env, folders, clock, catalog, probe, {}, "app.parlune.test", "https://parlune.example",
                            "help@parlune.example"};

  static constexpr std::size_t kTinySize = 1000, kBaseSize = 2000;

  EngineFixture() {
    folders.local = temp.path() / "local";
    folders.roaming = temp.path() / "roaming";
    folders.home_dir = temp.path() / "home";
    ctx.probe = engine::ProbeInputs{&facts, &clock, temp.path() / "data" / "gpu-probe.json", "0.3.57"};
    set_row("tiny", kTinySize, model_bytes(kTinySize, 'a'));
    set_row("base", kBaseSize, model_bytes(kBaseSize, 'b'));
  }

  void set_row(const std::string& id, std::uint64_t bytes, const std::string& official) {
    for (auto& row : catalog.rows)
      if (row.id == id) row.bytes = bytes, row.sha256 = util::sha256_hex(official);
  }
  std::filesystem::path home() const { return *folders.local / "Parlune" / "quiren"; }
  std::filesystem::path models() const { return home() / "models"; }
  std::filesystem::path work() const { return home() / "work"; }
  std::filesystem::path app_data() const { return *folders.local / "app.parlune.test"; }
  // Installs the official test file of "tiny" or "base" into the first home's models folder.
  std::filesystem::path install(const std::string& id) {
    auto path = models() / ("ggml-" + id + ".bin");
    write_file(path, id == "tiny" ? model_bytes(kTinySize, 'a') : model_bytes(kBaseSize, 'b'));
    return path;
  }
};

}  // namespace testing_support
