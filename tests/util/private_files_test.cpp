// Private folders and files under umasks that would otherwise open them to others or close them to
// the user.
#include "util/private_files.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/temp_dir.h"
#include "support/umask_guard.h"

namespace {

namespace fs = std::filesystem;
using testing_support::mode_of;
using testing_support::UmaskGuard;

class PrivateFiles : public testing::TestWithParam<mode_t> {};

TEST_P(PrivateFiles, FoldersAre0700AndFiles0600) {
  testing_support::TempDir temp;
  ::chmod(temp.path().c_str(), 0755);
  UmaskGuard mask(GetParam());
  const fs::path leaf = temp.path() / "a" / "b" / "c";
  ASSERT_TRUE(util::create_private_directories(leaf));
  for (const auto& folder : {temp.path() / "a", temp.path() / "a" / "b", leaf})
    EXPECT_EQ(mode_of(folder), 0700u) << folder;
  EXPECT_EQ(mode_of(temp.path()), 0755u) << "a folder that existed is left alone";
  EXPECT_TRUE(util::create_private_directories(leaf)) << "existing folders are fine";

  const fs::path file = leaf / "data";
  ASSERT_TRUE(util::make_private_file(file));
  EXPECT_EQ(mode_of(file), 0600u);
  ::chmod(file.c_str(), 0644);
  std::ofstream(file) << "kept";
  ASSERT_TRUE(util::make_private_file(file));
  EXPECT_EQ(mode_of(file), 0600u) << "an older, readable file is tightened";
  std::ifstream in(file);
  std::string content;
  in >> content;
  EXPECT_EQ(content, "kept");
}

INSTANTIATE_TEST_SUITE_P(Umasks, PrivateFiles, testing::Values(0000, 0022, 0277));

// A folder left by an older build, which made it with the umask's mode, is the user's alone once
// it is asked for again; the folders above it may be shared and keep their mode.
class ExistingFolder : public testing::TestWithParam<mode_t> {};

TEST_P(ExistingFolder, IsTightenedTo0700AndItsParentsLeftAlone) {
  testing_support::TempDir temp;
  const fs::path parent = temp.path() / "shared";
  const fs::path leaf = parent / "data";
  fs::create_directories(leaf);
  std::ofstream(leaf / "kept") << "kept";
  ::chmod(parent.c_str(), 0755);
  ::chmod(leaf.c_str(), GetParam());
  UmaskGuard mask(0022);

  ASSERT_TRUE(util::create_private_directories(leaf));
  EXPECT_EQ(mode_of(leaf), 0700u);
  EXPECT_EQ(mode_of(parent), 0755u);
  EXPECT_TRUE(fs::exists(leaf / "kept")) << "what the folder holds stays";
}

INSTANTIATE_TEST_SUITE_P(Modes, ExistingFolder, testing::Values(0755, 0750, 0711, 0777, 0700, 0500));

TEST(PrivateFiles, RefusesWhatIsNotAFolderOrAFile) {
  testing_support::TempDir temp;
  std::ofstream(temp.path() / "plain") << "x";
  auto made = util::create_private_directories(temp.path() / "plain" / "sub");
  ASSERT_FALSE(made);
  EXPECT_EQ(made.error(), "Not a directory");
  fs::create_symlink(temp.path() / "plain", temp.path() / "link");
  EXPECT_FALSE(util::make_private_file(temp.path() / "link"));
}

}  // namespace
