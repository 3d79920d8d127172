/*
 * Checks where the program looks for its engine: which home folders count, which file names are
 * tried in them, and which match wins. The early tests take the parts one at a time: homes, names,
 * candidates within a folder, extensions and PATH. The Lookup cases then put them together through
 * resolve_engine, which goes from the environment variable to the resource folder, the homes and
 * last PATH. Each test fills a fresh fixture folder, so the files and variables it sets decide the
 * result.
 */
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
  // The variable's folder would come as a third home if it were new. Comparing the paths as they
  // stand is not enough: the path type ignores a doubled separator but treats a trailing one as a
  // difference, so the paths have to be normalised first.
  EXPECT_EQ(engine::quiren_home_dirs(f.env, f.folders).size(), 2u);
}

// A variable that is set but empty still counts as set. Its home is the empty path, so the work
// folder becomes plain "work", and the list has three homes: the empty one and the two defaults.
TEST(EngineHomes, EmptyVariableIsARelativeHome) {
  EngineFixture f;
  f.env.vars["PARLUNE_QUIREN_HOME"] = "";
  auto work = engine::work_dir(f.env, f.folders);
  ASSERT_TRUE(work);
  EXPECT_EQ(*work, fs::path("work"));
  EXPECT_EQ(engine::quiren_home_dirs(f.env, f.folders).size(), 3u);
}

// With the local folder gone, the roaming one takes the first place. With the home folder gone as
// well, no home is left, and the error comes back as a value. app_local_data_dir reports the same
// lack in other words.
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

// The order is the ranking used by the lookup, from the most specific name to "main". Metal shares
// the CPU names, while Vulkan has its own and no general ones.
TEST(EngineLookup, EachNameIsFollowedByItsBareForm) {
  EXPECT_EQ(engine::engine_names(BackendKind::cpu),
            (std::vector<std::string>{"whisper-cli-cpu.exe", "whisper-cli-cpu", "whisper-cli.exe", "whisper-cli",
                                      "main.exe", "main"}));
  EXPECT_EQ(engine::engine_names(BackendKind::vulkan),
            (std::vector<std::string>{"whisper-cli-vulkan.exe", "whisper-cli-vulkan"}));
  EXPECT_EQ(engine::engine_names(BackendKind::metal), engine::engine_names(BackendKind::cpu));
}

// All six places are tried for one name before the next name starts, so index 6 is the second name
// in the first place. Two Vulkan names give 2 * 6 = 12 candidates, six CPU names give 6 * 6 = 36.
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

// A PATHEXT value, or none, and the extensions expected from it.
struct PathextCase {
  std::optional<std::string> value;
  std::vector<std::string> extensions;
};

class Pathext : public testing::TestWithParam<PathextCase> {};

TEST_P(Pathext, Splits) { EXPECT_EQ(engine::path_extensions(GetParam().value), GetParam().extensions); }

// ".EXE; .Cmd;;." splits at the semicolons into ".EXE", " .Cmd", an empty part and ".". Blanks and
// leading dots are removed, letters are lowered and empty parts dropped, which leaves "exe" and
// "cmd". An unset variable gives the three defaults, but an empty one gives no extensions.
INSTANTIATE_TEST_SUITE_P(Cases, Pathext,
                         testing::Values(PathextCase{std::nullopt, {"exe", "cmd", "bat"}},
                                         PathextCase{".EXE; .Cmd;;.", {"exe", "cmd"}}, PathextCase{"", {}},
                                         PathextCase{" ;..PS1 ", {"ps1"}}));

// A bare name is tried as it stands first and then with each extension in turn; a name that
// already has one is left alone.
TEST(EngineLookup, CandidateFileNamesAddExtensionsToBareNamesOnly) {
  EXPECT_EQ(engine::candidate_file_names({"whisper-cli.exe", "main"}, {"exe", "cmd"}),
            (std::vector<std::string>{"whisper-cli.exe", "main", "main.exe", "main.cmd"}));
  // A leading dot alone is no extension.
  EXPECT_EQ(engine::candidate_file_names({".hidden"}, {"exe"}), (std::vector<std::string>{".hidden", ".hidden.exe"}));
}

// The first folder holds the lowest-ranked name and the second the highest, and the first still
// wins. This is the reverse of the order inside a single folder, where the name counts before the
// place.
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

// Paths in a case are relative to the test folder; "res/" is the resource folder, "home/" the first
// engine home, "p1/" and "p2/" the PATH folders; a path ending in "/" is made as a folder.
struct LookupCase {
  // Printed when a case fails, since the generated test names carry just a number.
  std::string what;
  BackendKind backend;
  std::vector<std::string> files;
  std::string expected;  // empty: nothing found
  // A value is a path relative to the test folder, except for PATH, whose value is ignored.
  std::vector<std::pair<std::string, std::string>> vars = {};
  // Set to false to leave the resource folder as the fixture has it, or, with homes, to take away
  // the folders that engine homes come from.
  bool resources = true;
  bool homes = true;
};

class Lookup : public testing::TestWithParam<LookupCase> {};

TEST_P(Lookup, FindsTheFirstCandidateInOrder) {
  const LookupCase& c = GetParam();
  EngineFixture f;
  // Turns a path of a case into a real one. The five characters of "home/" are cut off and
  // replaced by the first engine home; other paths go below the test folder.
  auto resolve = [&f](const std::string& relative) {
    if (relative.starts_with("home/")) return f.home() / relative.substr(5);
    return f.temp.path() / relative;
  };
  for (const auto& file : c.files) {
    if (file.ends_with("/"))
      fs::create_directories(resolve(file.substr(0, file.size() - 1)));
    else
      write_file(resolve(file), "x");
  }
  // PATH becomes "p1" and "p2" in that order whatever value the case gives, so a case just has to
  // name the variable.
  for (const auto& [name, value] : c.vars)
    f.env.vars[name] = name == "PATH" ? resolve("p1").string() + ":" + resolve("p2").string() : resolve(value).string();
  if (c.resources) f.folders.resources = resolve("res");
  // The commas put all three resets under the one condition. A single folder left over would still
  // yield a home.
  if (!c.homes) f.folders.local.reset(), f.folders.roaming.reset(), f.folders.home_dir.reset();

  auto found = engine::resolve_engine(f.env, f.folders, c.backend);
  if (c.expected.empty()) {
    // The message is built just when the check fails, and then found does hold a path.
    EXPECT_FALSE(found) << c.what << ": found " << found->path;
    return;
  }
  ASSERT_TRUE(found) << c.what;
  EXPECT_EQ(found->path, resolve(c.expected)) << c.what;
  // The result carries the backend that was asked for, even when Metal was answered by a file with
  // a CPU name.
  EXPECT_EQ(found->backend, c.backend) << c.what;
  // Metal runs the same programs as the CPU but must not be marked as CPU only.
  EXPECT_EQ(found->cpu_only, c.backend == BackendKind::cpu) << c.what;
}

const auto cpu = BackendKind::cpu;
const auto metal = BackendKind::metal;
const auto vulkan = BackendKind::vulkan;
const std::pair<std::string, std::string> kPath{"PATH", ""};

// Most cases set a better place against a better name. In the first, "whisper-cli" lies in "bin",
// the place tried first, but "whisper-cli-cpu" ranks higher and wins. Between places it is the
// other way round: "main" deep inside "res/quiren" beats "whisper-cli-cpu.exe" directly in "res",
// because one folder is searched whole before the next. Existence is enough for a match, so a
// folder with the right name counts as well.
INSTANTIATE_TEST_SUITE_P(
    Cases, Lookup,
    testing::Values(
        LookupCase{
            "names before sub-paths", cpu, {"res/bin/whisper-cli", "res/whisper-cli-cpu"}, "res/whisper-cli-cpu"},
        LookupCase{"names before sub-paths, as written",
                   cpu,
                   {"res/bin/whisper-cli.exe", "res/whisper-cli-cpu.exe"},
                   "res/whisper-cli-cpu.exe"},
        LookupCase{"a bare name keeps its place",
                   cpu,
                   {"res/bin/whisper-cli.exe", "res/whisper-cli-cpu"},
                   "res/whisper-cli-cpu"},
        LookupCase{"whisper-cli-cpu before main",
                   cpu,
                   {"home/main", "home/whisper-cli-cpu"},
                   "home/whisper-cli-cpu",
                   {},
                   false},
        LookupCase{"whisper-cli before main.exe", cpu, {"res/main.exe", "res/whisper-cli"}, "res/whisper-cli"},
        LookupCase{"the form as written before the bare one",
                   cpu,
                   {"res/whisper-cli", "res/whisper-cli.exe"},
                   "res/whisper-cli.exe"},
        LookupCase{"quiren below the resource folder is searched whole first",
                   cpu,
                   {"res/quiren/whisper.cpp/main", "res/whisper-cli-cpu.exe"},
                   "res/quiren/whisper.cpp/main"},
        LookupCase{
            "the resource folder before the engine homes", cpu, {"res/main", "home/whisper-cli-cpu"}, "res/main"},
        LookupCase{"the engine homes before PATH", cpu, {"home/main", "p1/whisper-cli-cpu"}, "home/main", {kPath}},
        LookupCase{"PATH folders before names", cpu, {"p1/main", "p2/whisper-cli-cpu"}, "p1/main", {kPath}, false},
        LookupCase{"without homes the resource folder and PATH are still searched",
                   cpu,
                   {"p2/main"},
                   "p2/main",
                   {kPath},
                   true,
                   false},
        LookupCase{"the variable wins over every place",
                   metal,
                   {"env-cli", "res/quiren/whisper-cli-cpu", "home/whisper-cli-cpu", "p1/whisper-cli-cpu"},
                   "env-cli",
                   {{"PARLUNE_WHISPER_CLI", "env-cli"}, kPath}},
        LookupCase{"a variable naming nothing falls through",
                   cpu,
                   {"res/main"},
                   "res/main",
                   {{"PARLUNE_WHISPER_CLI", "gone"}}},
        LookupCase{"metal searches the CPU names", metal, {"home/bin/whisper-cli"}, "home/bin/whisper-cli"},
        LookupCase{"vulkan ignores the CPU variable and names",
                   vulkan,
                   {"env-cli", "res/whisper-cli-cpu", "res/whisper-cli"},
                   "",
                   {{"PARLUNE_WHISPER_CLI", "env-cli"}}},
        LookupCase{"vulkan's own variable",
                   vulkan,
                   {"vk", "res/whisper-cli-vulkan"},
                   "vk",
                   {{"PARLUNE_WHISPER_CLI_VULKAN", "vk"}}},
        LookupCase{"vulkan's bare name",
                   vulkan,
                   {"home/whisper.cpp/build/bin/whisper-cli-vulkan"},
                   "home/whisper.cpp/build/bin/whisper-cli-vulkan"},
        LookupCase{"a folder bearing the name counts", cpu, {"home/whisper-cli.exe/"}, "home/whisper-cli.exe"},
        LookupCase{"nothing anywhere", cpu, {"res/whisper", "home/cli"}, "", {kPath}}));

}  // namespace
