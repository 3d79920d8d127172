// The download folder rule, the plain file name of a page's suggestion, numbered names, and the
// claim of a free name in a real temporary folder.
#include "platform/linux/download_folder.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/linux/page_downloads.h"

namespace platform::linux_backend {
namespace {

namespace fs = std::filesystem;

// The value must be quoted and, once $HOME is replaced, absolute; otherwise there is no entry and
// the caller can fall back. Leading blanks and a carriage return at the line's end are tolerated,
// a backslash escapes a quote, and the last of several entries wins, so "/a" followed by "/b"
// gives "/b".
TEST(DownloadFolder, ReadsTheUserDirsEntry) {
  const fs::path home = "/home/ann";
  const std::vector<std::pair<std::string, std::optional<fs::path>>> cases = {
      {"XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n", home / "Downloads"},
      {"# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n  XDG_DOWNLOAD_DIR=\"$HOME/Téléchargements\"\r\n",
       home / "Téléchargements"},
      {"XDG_DOWNLOAD_DIR=\"/data/dl\"", fs::path("/data/dl")},
      {"XDG_DOWNLOAD_DIR=\"$HOME\"", home},
      {"XDG_DOWNLOAD_DIR=\"$HOME/My \\\"Files\\\"\"", home / "My \"Files\""},
      {"XDG_DOWNLOAD_DIR=\"/a\"\nXDG_DOWNLOAD_DIR=\"/b\"", fs::path("/b")},
      {"XDG_DOWNLOAD_DIR=\"relative/dl\"", std::nullopt},
      {"XDG_DOWNLOAD_DIR=$HOME/dl", std::nullopt},
      {"#XDG_DOWNLOAD_DIR=\"/x\"", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(user_dirs_download_entry(text, home), expected) << text;
}

// The inputs build up step by step on one struct. A relative variable is ignored like a missing
// one, and the variable is still "/env/dl" when the file appears, which shows that the file
// outranks it.
TEST(DownloadFolder, PrefersTheFileThenTheVariableThenDownloads) {
  // The process id keeps test runs at the same time out of each other's folders.
  fs::path root = fs::temp_directory_path() / ("parlune-dl-" + std::to_string(::getpid()));
  fs::create_directories(root / "config");
  DownloadFolderInputs in{root / "home", root / "config", std::nullopt};
  EXPECT_EQ(download_folder(in), root / "home" / "Downloads");
  in.download_variable = "relative";
  EXPECT_EQ(download_folder(in), root / "home" / "Downloads");
  in.download_variable = "/env/dl";
  EXPECT_EQ(download_folder(in), fs::path("/env/dl"));
  // The unnamed stream closes at the end of this statement, so the text is on disk before the next
  // call reads it.
  std::ofstream(root / "config" / "user-dirs.dirs") << "XDG_DOWNLOAD_DIR=\"$HOME/Saved\"\n";
  EXPECT_EQ(download_folder(in), root / "home" / "Saved");
  fs::remove_all(root);
}

// Only the part after the last slash counts, so "../../.bashrc" cannot leave the folder. If that
// part is empty or "..", the name falls back to "download". Control characters are dropped, not
// replaced: "a\nb\tc\x7f.md" becomes "abc.md".
TEST(DownloadFolder, KeepsOnlyAPlainFileName) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"parlune-history-2026-03-01.md", "parlune-history-2026-03-01.md"},
      {"../../.bashrc", ".bashrc"},
      {"/etc/passwd", "passwd"},
      {"dir/", "download"},
      {"..", "download"},
      {"", "download"},
      {"a\nb\tc\x7f.md", "abc.md"},
      {"Grüße.md", "Grüße.md"},
  };
  for (const auto& [suggested, name] : cases) EXPECT_EQ(plain_download_name(suggested), name) << suggested;
}

// The number goes before the last dot only, and a dot that starts the name does not begin an
// extension.
TEST(DownloadFolder, NumbersNamesBeforeTheExtension) {
  EXPECT_EQ(numbered_download_name("notes.md", 1), "notes (1).md");
  EXPECT_EQ(numbered_download_name("notes", 2), "notes (2)");
  EXPECT_EQ(numbered_download_name(".profile", 3), ".profile (3)");
  EXPECT_EQ(numbered_download_name("a.b.md", 12), "a.b (12).md");
}

TEST(DownloadFolder, ClaimsTheFirstFreeNameAndCreatesTheFolder) {
  // The parent folder does not exist yet either, so the claim has to create both levels.
  fs::path folder = fs::temp_directory_path() / ("parlune-claim-" + std::to_string(::getpid())) / "Downloads";
  auto first = claim_download_path(folder, "notes.md");
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(first.value(), folder / "notes.md");
  // Known content shows later that the following claims neither emptied nor replaced this file.
  std::ofstream(first.value()) << "kept";
  auto second = claim_download_path(folder, "notes.md");
  // Nothing was written to the second path, so this claim moves on to (2) only because claiming a
  // name already creates its file.
  auto third = claim_download_path(folder, "notes.md");
  ASSERT_TRUE(second && third);
  EXPECT_EQ(second.value(), folder / "notes (1).md");
  EXPECT_EQ(third.value(), folder / "notes (2).md");
  std::ifstream kept(folder / "notes.md");
  std::string text;
  kept >> text;
  EXPECT_EQ(text, "kept");
  fs::remove_all(folder.parent_path());
}

// A blob URL needs the application's exact origin and something after the slash. The application's
// own page addresses are refused as downloads.
TEST(PageDownloads, AcceptsOnlyDataAndOwnBlobUrls) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"blob:parlune-app://localhost/0c8e-4f", true},
      {"data:text/markdown;charset=utf-8,%23%20x", true},
      {"blob:parlune-app://localhost/", false},
      {"blob:parlune-app://localhost.evil/x", false},
      {"blob:null/0c8e", false},
      {"blob:https://example.com/0c8e", false},
      {"https://example.com/file.md", false},
      {"parlune-app://localhost/index.html", false},
      {"file:///etc/passwd", false},
  };
  for (const auto& [uri, allowed] : cases) EXPECT_EQ(is_page_download_uri(uri), allowed) << uri;
}

}  // namespace
}  // namespace platform::linux_backend
