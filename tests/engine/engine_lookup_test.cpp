#include "engine/engine_lookup.h"

#include <gtest/gtest.h>

#include "engine/engine_homes.h"
#include "support/engine_fixture.h"

namespace {

namespace fs = std::filesystem;
using engine::BackendKind;
using testing_support::EngineFixture;
using testing_support::write_file;

TEST(EngineHomes, OrderAndDuplicates) {
  EngineFixture f;
  auto homes = engine::quiren_home_dirs(f.env, f.folders);
  ASSERT_EQ(homes.size(), 2u);
  EXPECT_EQ(homes[0], f.home());
  EXPECT_EQ(homes[1], *f.folders.home_dir / ".parlune/quiren");

  // The same folder written with a doubled separator and a trailing one is not listed twice.
  f.env.vars["PARLUNE_QUIREN_HOME"] = f.folders.local->string() + "//Parlune/quiren/";
  EXPECT_EQ(engine::quiren_home_dirs(f.env, f.folders).size(), 2u);
}

TEST(EngineHomes, EmptyVariableIsARelativeHome) {
  EngineFixture f;
  f.env.vars["PARLUNE_QUIREN_HOME"] = "";
  auto work = engine::work_dir(f.env, f.folders);
  ASSERT_TRUE(work);
  EXPECT_EQ(*work, fs::path("work"));
  EXPECT_EQ(engine::quiren_home_dirs(f.env, f.folders).size(), 3u);
}

TEST(EngineHomes, RoamingStandsInForLocalAndNoHomeFails) {
  EngineFixture f;
  f.folders.local.reset();
  EXPECT_EQ(engine::quiren_home_dirs(f.env, f.folders)[0], *f.folders.roaming / "Parlune" / "quiren");
  f.folders.roaming.reset();
  f.folders.home_dir.reset();
  auto models = engine::models_dir(f.env, f.folders);
  ASSERT_FALSE(models);
  EXPECT_EQ(models.error(), "Unable to resolve Quiren data directory.");
  EXPECT_EQ(engine::app_local_data_dir(f.folders, "x").error(), "unknown path");
}

TEST(EngineLookup, NamesGainBareFormsAfterThePartsOwn) {
  EXPECT_EQ(engine::engine_names(BackendKind::cpu),
            (std::vector<std::string>{"whisper-cli-cpu.exe", "whisper-cli.exe", "main.exe", "whisper-cli", "main",
                                      "whisper-cli-cpu"}));
  EXPECT_EQ(engine::engine_names(BackendKind::vulkan),
            (std::vector<std::string>{"whisper-cli-vulkan.exe", "whisper-cli-vulkan"}));
  EXPECT_EQ(engine::engine_names(BackendKind::metal), engine::engine_names(BackendKind::cpu));
}

TEST(EngineLookup, CandidatesAreNameMajor) {
  auto c = engine::engine_candidates_in_dir("/d", BackendKind::vulkan);
  ASSERT_EQ(c.size(), 12u);
  EXPECT_EQ(c[0], fs::path("/d/bin/whisper-cli-vulkan.exe"));
  EXPECT_EQ(c[1], fs::path("/d/whisper-cli-vulkan.exe"));
  EXPECT_EQ(c[2], fs::path("/d/whisper.cpp/build/bin/whisper-cli-vulkan.exe"));
  EXPECT_EQ(c[3], fs::path("/d/whisper.cpp/build/bin/Release/whisper-cli-vulkan.exe"));
  EXPECT_EQ(c[4], fs::path("/d/whisper.cpp/build/bin/Debug/whisper-cli-vulkan.exe"));
  EXPECT_EQ(c[5], fs::path("/d/whisper.cpp/whisper-cli-vulkan.exe"));
  EXPECT_EQ(c[6], fs::path("/d/bin/whisper-cli-vulkan"));
  EXPECT_EQ(engine::engine_candidates_in_dir("/d", BackendKind::cpu).size(), 36u);
}

struct PathextCase {
  std::optional<std::string> value;
  std::vector<std::string> extensions;
};

class Pathext : public testing::TestWithParam<PathextCase> {};

TEST_P(Pathext, Splits) { EXPECT_EQ(engine::path_extensions(GetParam().value), GetParam().extensions); }

INSTANTIATE_TEST_SUITE_P(Cases, Pathext,
                         testing::Values(PathextCase{std::nullopt, {"exe", "cmd", "bat"}},
                                         PathextCase{".EXE; .Cmd;;.", {"exe", "cmd"}}, PathextCase{"", {}},
                                         PathextCase{" ;..PS1 ", {"ps1"}}));

TEST(EngineLookup, CandidateFileNamesAddExtensionsToBareNamesOnly) {
  EXPECT_EQ(engine::candidate_file_names({"whisper-cli.exe", "main"}, {"exe", "cmd"}),
            (std::vector<std::string>{"whisper-cli.exe", "main", "main.exe", "main.cmd"}));
  // A leading dot alone is no extension.
  EXPECT_EQ(engine::candidate_file_names({".hidden"}, {"exe"}), (std::vector<std::string>{".hidden", ".hidden.exe"}));
}

TEST(EngineLookup, PathIsSearchedDirectoryFirst) {
  EngineFixture f;
  auto first = f.temp.path() / "first", second = f.temp.path() / "second";
  write_file(first / "main", "x");
  write_file(second / "whisper-cli-cpu", "x");
  f.env.vars["PATH"] = first.string() + ":" + second.string();
  EXPECT_EQ(engine::find_on_path(f.env, engine::engine_names(BackendKind::cpu)), first / "main");
  f.env.vars.erase("PATH");
  EXPECT_FALSE(engine::find_on_path(f.env, {"main"}));
}

TEST(EngineLookup, SourcesInOrder) {
  EngineFixture f;
  f.folders.resources = f.temp.path() / "res";
  write_file(*f.folders.resources / "quiren" / "whisper-cli", "x");
  write_file(*f.folders.resources / "whisper-cli-cpu.exe", "x");
  write_file(f.home() / "whisper-cli", "x");

  // The resource folder's quiren/ is searched whole before the resource folder itself.
  auto found = engine::resolve_engine(f.env, f.folders, BackendKind::cpu);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->path, *f.folders.resources / "quiren" / "whisper-cli");
  EXPECT_TRUE(found->cpu_only);

  // The variable wins when it names something that exists, also for metal; a missing one falls through.
  write_file(f.temp.path() / "env-cli", "x");
  f.env.vars["PARLUNE_WHISPER_CLI"] = (f.temp.path() / "env-cli").string();
  auto metal = engine::resolve_engine(f.env, f.folders, BackendKind::metal);
  ASSERT_TRUE(metal);
  EXPECT_EQ(metal->path, f.temp.path() / "env-cli");
  EXPECT_FALSE(metal->cpu_only);
  EXPECT_EQ(metal->backend, BackendKind::metal);
  f.env.vars["PARLUNE_WHISPER_CLI"] = (f.temp.path() / "gone").string();
  EXPECT_EQ(engine::resolve_engine(f.env, f.folders, BackendKind::cpu)->path,
            *f.folders.resources / "quiren" / "whisper-cli");

  // Without the resource folder the engine home is next; names come before sub-paths.
  f.folders.resources.reset();
  write_file(f.home() / "bin" / "whisper-cli.exe", "x");
  write_file(f.home() / "whisper-cli-cpu.exe", "x");
  EXPECT_EQ(engine::resolve_engine(f.env, f.folders, BackendKind::cpu)->path, f.home() / "whisper-cli-cpu.exe");
}

TEST(EngineLookup, VulkanOnlyFromItsOwnVariableAndNames) {
  EngineFixture f;
  write_file(f.temp.path() / "cli", "x");
  f.env.vars["PARLUNE_WHISPER_CLI"] = (f.temp.path() / "cli").string();
  EXPECT_FALSE(engine::resolve_engine(f.env, f.folders, BackendKind::vulkan));
  fs::create_directories(f.home() / "whisper-cli-vulkan");  // a folder of that name counts
  auto vulkan = engine::resolve_engine(f.env, f.folders, BackendKind::vulkan);
  ASSERT_TRUE(vulkan);
  EXPECT_EQ(vulkan->path, f.home() / "whisper-cli-vulkan");
  EXPECT_FALSE(vulkan->cpu_only);
}

}  // namespace
