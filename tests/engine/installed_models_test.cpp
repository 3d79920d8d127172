/*
 * Exercises the life of a local model file: finding, selecting, importing and deleting it, and
 * checking disk space beforehand. The tests share no state; each works in the folders of its own
 * EngineFixture, where a selection file names the chosen model and the files under models() are
 * the installed ones. An import goes through a separate .import copy that takes the installed name
 * only at the end, and the tests look at the folder afterwards to see that refusals and
 * interruptions leave earlier files as they were.
 */
#include "engine/installed_models.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>

#include "support/engine_fixture.h"
#include "util/atomic_file.h"

namespace {

namespace fs = std::filesystem;
using testing_support::EngineFixture;
using testing_support::model_bytes;
using testing_support::write_file;

TEST(SelectedModel, ReadTrimmedAndExact) {
  EngineFixture f;
  write_file(f.home() / "selected-model.txt", "base\r\n");
  EXPECT_EQ(engine::read_selected_model_id(f.ctx), "base");
  // Ids match by exact case, so BASE names no model. The file stays in place for the next step,
  // where the lookup must pass over it.
  write_file(f.home() / "selected-model.txt", "BASE");
  EXPECT_EQ(engine::read_selected_model_id(f.ctx), std::nullopt);
  // An unusable first home falls through to the next one.
  write_file(*f.folders.home_dir / ".parlune/quiren/selected-model.txt", "tiny");
  EXPECT_EQ(engine::read_selected_model_id(f.ctx), "tiny");
}

TEST(SelectedModel, WrittenWholeToTheFirstHome) {
  EngineFixture f;
  ASSERT_TRUE(engine::write_selected_model(f.ctx, "small"));
  EXPECT_EQ(*util::read_whole_file(f.home() / "selected-model.txt"), "small");
  EXPECT_EQ(engine::write_selected_model(f.ctx, "huge").error(), "Unsupported Quiren model: huge");
  // Makes sure the folder is not empty, since the loop below would otherwise pass without checking
  // a single name.
  EXPECT_EQ(fs::directory_iterator(f.home()) == fs::directory_iterator(), false);
  for (const auto& entry : fs::directory_iterator(f.home()))  // no temporary file stays behind
    EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos);
}

TEST(ResolveModel, OverrideThenSelectionThenCatalogueOrder) {
  EngineFixture f;
  EXPECT_FALSE(engine::resolve_model_path(f.ctx));
  auto base = f.install("base");
  // Tiny lies in a later home than base but precedes it in the catalogue. It is chosen, so
  // catalogue order outranks home order.
  write_file(*f.folders.home_dir / ".parlune/quiren/whisper.cpp/models/ggml-tiny.bin", model_bytes(1000, 'a'));
  EXPECT_EQ(engine::resolve_model_path(f.ctx), *f.folders.home_dir / ".parlune/quiren/whisper.cpp/models/ggml-tiny.bin");
  write_file(f.home() / "selected-model.txt", "base");
  EXPECT_EQ(engine::resolve_model_path(f.ctx), base);
  // The content matches no catalogue model; a file named by the override is taken as it is.
  write_file(f.temp.path() / "custom.bin", "anything");
  f.env.vars["PARLUNE_WHISPER_MODEL"] = (f.temp.path() / "custom.bin").string();
  EXPECT_EQ(engine::resolve_model_path(f.ctx), f.temp.path() / "custom.bin");
  // The listing still marks the selection file's model.
  auto entries = engine::quiren_models(f.ctx);
  // Index 1 is base, as the listing follows catalogue order with tiny at 0.
  EXPECT_TRUE(entries[1].selected);
}

TEST(QuirenModels, NothingInstalled) {
  EngineFixture f;
  auto entries = engine::quiren_models(f.ctx);
  // The listing has a row for each catalogue model, installed or not.
  ASSERT_EQ(entries.size(), 7u);
  for (const auto& e : entries) {
    EXPECT_FALSE(e.installed);
    EXPECT_FALSE(e.selected);
    EXPECT_FALSE(e.path);
    EXPECT_FALSE(e.size_bytes);
  }
}

TEST(QuirenModels, FirstInstalledIsSelectedWithoutASelectionFile) {
  EngineFixture f;
  f.install("base");
  fs::create_directories(f.models() / "ggml-tiny.bin");  // a folder never counts as installed
  auto entries = engine::quiren_models(f.ctx);
  EXPECT_FALSE(entries[0].installed);
  EXPECT_TRUE(entries[1].installed);
  EXPECT_TRUE(entries[1].selected);
  EXPECT_EQ(entries[1].size_bytes, EngineFixture::kBaseSize);
  EXPECT_EQ(entries[1].path, (f.models() / "ggml-base.bin").string());

  // An override in force with no selection file leaves every row unmarked: the first installed
  // model is no longer the one in use.
  f.env.vars["PARLUNE_WHISPER_MODEL"] = (f.temp.path() / "custom.bin").string();
  write_file(f.temp.path() / "custom.bin", "x");
  for (const auto& e : engine::quiren_models(f.ctx)) EXPECT_FALSE(e.selected);
}

TEST(SelectModel, Refusals) {
  EngineFixture f;
  EXPECT_EQ(engine::select_quiren_model(f.ctx, "nope").error(), "Unsupported Quiren model: nope");
  // The file exists but is too small to count as installed, so the refusal is the same as for an
  // absent model.
  write_file(f.models() / "ggml-tiny.bin", "short");
  EXPECT_EQ(engine::select_quiren_model(f.ctx, "tiny").error(), "Model tiny is not installed yet.");
  f.install("tiny");
  auto status = engine::select_quiren_model(f.ctx, "tiny");
  ASSERT_TRUE(status) << status.error();
  EXPECT_EQ(status->model_id, "tiny");
  EXPECT_EQ(engine::read_selected_model_id(f.ctx), "tiny");
}

TEST(DeleteModel, RemovesFilesAndItsSelectionOnly) {
  EngineFixture f;
  EXPECT_EQ(engine::delete_quiren_model(f.ctx, "base").error(), "Model base is not installed.");
  f.install("base");
  f.install("tiny");
  ASSERT_TRUE(engine::write_selected_model(f.ctx, "tiny"));
  // The selection names tiny, so deleting base must leave it. Deleting tiny then removes the
  // selection too, which would otherwise point at a model that is gone.
  ASSERT_TRUE(engine::delete_quiren_model(f.ctx, "base"));
  EXPECT_TRUE(fs::exists(f.home() / "selected-model.txt"));
  ASSERT_TRUE(engine::delete_quiren_model(f.ctx, "tiny"));
  EXPECT_FALSE(fs::exists(f.home() / "selected-model.txt"));
  EXPECT_FALSE(fs::exists(f.models() / "ggml-tiny.bin"));
}

TEST(DeleteModel, AFolderOfTheModelsNameFailsWithTheSystemText) {
  EngineFixture f;
  // Unlike a missing file, a folder of that name gets as far as the removal itself, and the
  // system's error is passed on.
  fs::create_directories(f.models() / "ggml-base.bin");
  EXPECT_EQ(engine::delete_quiren_model(f.ctx, "base").error(), "Is a directory");
}

struct ImportCase {
  const char* name;
  std::string id;
  std::string file_name;  // under the test folder; "" = does not exist
  std::string content;    // "" = a folder
  std::string error;
};

class ImportRefusal : public testing::TestWithParam<ImportCase> {};

TEST_P(ImportRefusal, LeavesNothingBehind) {
  EngineFixture f;
  const auto& c = GetParam();
  // The source lies outside the models folder, so whatever the checks below find there was left by
  // the import.
  auto source = f.temp.path() / "src" / (c.file_name.empty() ? "missing.bin" : c.file_name);
  if (!c.file_name.empty()) {
    if (c.content.empty())
      fs::create_directories(source);
    else
      write_file(source, c.content);
  }
  auto result = engine::import_quiren_model(f.ctx, c.id, source);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), c.error);
  EXPECT_FALSE(fs::exists(f.models() / ("ggml-" + c.id + ".bin")));
  EXPECT_FALSE(fs::exists(f.models() / ("ggml-" + c.id + ".bin.partial")));
  EXPECT_FALSE(fs::exists(f.models() / ("ggml-" + c.id + ".bin.import")));
  EXPECT_FALSE(fs::exists(f.home() / "selected-model.txt"));
}

// Each row fails at a different check. The id and the .bin ending are matched by exact case, so
// Tiny and MODEL.BIN are refused. The short file has 100 bytes, yet the message shows 1 MB for
// both sizes because small amounts are not shown as 0. The digest row has enough bytes to pass the
// size check, and only its content is wrong.
INSTANTIATE_TEST_SUITE_P(
    Cases, ImportRefusal,
    testing::Values(
        ImportCase{"unknown", "Tiny", "a.bin", "x", "Unsupported Quiren model: Tiny"},
        ImportCase{"missing", "tiny", "", "", "Model file does not exist."},
        ImportCase{"upper", "tiny", "MODEL.BIN", model_bytes(1000, 'a'),
                   "Quiren models must be supported .bin model files."},
        ImportCase{"folder", "tiny", "dir.bin", "", "Quiren model path must point to a .bin file."},
        ImportCase{"short", "tiny", "a.bin", model_bytes(100, 'a'),
                   "Tiny model file looks incomplete. Expected at least 1 MB, got 1 MB."},
        ImportCase{"digest", "tiny", "a.bin", model_bytes(1000, 'z'),
                   "The selected file is not the official Tiny model (checksum mismatch). Download the model from "
                   "within Parlune instead, or write to help@parlune.example for help."}));

TEST(ImportModel, CopiesSelectsAndReportsStatus) {
  EngineFixture f;
  auto source = f.temp.path() / "download" / "tiny.bin";
  write_file(source, model_bytes(EngineFixture::kTinySize, 'a'));
  auto status = engine::import_quiren_model(f.ctx, "tiny", source);
  ASSERT_TRUE(status) << status.error();
  EXPECT_EQ(status->model_path, (f.models() / "ggml-tiny.bin").string());
  EXPECT_EQ(engine::read_selected_model_id(f.ctx), "tiny");
  // The import copies and does not move, so the user's own file must still be there.
  EXPECT_TRUE(fs::exists(source));
  EXPECT_FALSE(fs::exists(f.models() / "ggml-tiny.bin.import"));
  // The installed file itself can be imported again.
  auto again = engine::import_quiren_model(f.ctx, "tiny", f.models() / "ggml-tiny.bin");
  ASSERT_TRUE(again) << again.error();
  // Source and target are the same file here; an import that opened the target for writing first
  // would have emptied it.
  EXPECT_EQ(fs::file_size(f.models() / "ggml-tiny.bin"), EngineFixture::kTinySize);
}

TEST(ImportModel, LeavesADownloadsPartialFileAlone) {
  EngineFixture f;
  // Stands for a download stopped after 400 bytes. Imports use the .import name, so neither a
  // successful nor a refused one may touch these bytes.
  const std::string half = model_bytes(EngineFixture::kTinySize, 'a').substr(0, 400);
  write_file(f.models() / "ggml-tiny.bin.partial", half);
  auto source = f.temp.path() / "download" / "tiny.bin";
  write_file(source, model_bytes(EngineFixture::kTinySize, 'a'));
  ASSERT_TRUE(engine::import_quiren_model(f.ctx, "tiny", source));
  write_file(source, model_bytes(EngineFixture::kTinySize, 'z'));
  EXPECT_FALSE(engine::import_quiren_model(f.ctx, "tiny", source)) << "a refused import too";
  std::ifstream in(f.models() / "ggml-tiny.bin.partial", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), half);
}

// An import that a quit interrupts (ask number `stop_at` of the import's stop checks answers true)
// leaves the model installed before it usable and unchanged, keeps the selection, and leaves no copy.
// The new model spans three copy blocks (the last one short): asks 1 to 3 come before each block
// read, ask 4 after the whole copy was checked and just before it takes the installed file's name.
struct Interruption {
  const char* name;
  int stop_at;  // 0: never
  // Whether the .import file already had its full size when the stop came. This tells a stop
  // during the copy from one just before the rename.
  bool copy_whole_when_stopped;
};

class ImportInterrupted : public testing::TestWithParam<Interruption> {};

TEST_P(ImportInterrupted, KeepsTheInstalledModelUntilTheNewOneReplacesIt) {
  const auto& c = GetParam();
  EngineFixture f;
  // That is 3,145,721 bytes: two blocks of 1 MiB and a last one 7 bytes short.
  constexpr std::size_t kSize = (3u << 20) - 7;
  // Both models have the same length, so only a comparison of their content shows which one is
  // installed.
  const std::string old_model = model_bytes(kSize, 'q'), new_model = model_bytes(kSize, 'n');
  f.set_row("tiny", kSize, new_model);
  write_file(f.models() / "ggml-tiny.bin", old_model);
  // Differs from the imported id, so a selection changed by the import would be noticed.
  write_file(f.home() / "selected-model.txt", "base");
  auto source = f.temp.path() / "download" / "tiny.bin";
  write_file(source, new_model);

  int asks = 0;
  std::optional<std::uintmax_t> copied_when_stopped;
  f.ctx.quitting = [&] {
    // Answers true exactly once, at ask number stop_at. With 0 it never does, as the count is
    // already 1 at the first comparison.
    if (++asks != c.stop_at) return false;
    std::error_code ec;
    copied_when_stopped = fs::file_size(f.models() / "ggml-tiny.bin.import", ec);
    // On failure file_size returns the largest possible value, not 0. A copy that has not been
    // created yet must count as zero bytes.
    if (ec) copied_when_stopped = 0;
    return true;
  };
  auto result = engine::import_quiren_model(f.ctx, "tiny", source);

  std::ifstream in(f.models() / "ggml-tiny.bin", std::ios::binary);
  const std::string installed(std::istreambuf_iterator<char>(in), {});
  EXPECT_FALSE(fs::exists(f.models() / "ggml-tiny.bin.import"));
  if (c.stop_at == 0) {
    ASSERT_TRUE(result) << result.error();
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both strings, about 3 MB each, on
    // a mismatch.
    EXPECT_TRUE(installed == new_model) << "the new model did not replace the old one";
    EXPECT_EQ(engine::read_selected_model_id(f.ctx), "tiny");
    return;
  }
  ASSERT_FALSE(result);
  // Unset means the callback never reached stop_at, so the import failed for some other reason.
  // The check must precede the dereference below.
  ASSERT_TRUE(copied_when_stopped) << "the import never asked a " << c.stop_at << "th time";
  EXPECT_EQ(*copied_when_stopped == kSize, c.copy_whole_when_stopped) << *copied_when_stopped;
  EXPECT_TRUE(installed == old_model) << "the installed model changed";
  EXPECT_EQ(engine::installed_model_file(f.ctx, "tiny"), f.models() / "ggml-tiny.bin");
  EXPECT_EQ(engine::read_selected_model_id(f.ctx), "base");
}

INSTANTIATE_TEST_SUITE_P(Points, ImportInterrupted,
                         testing::Values(Interruption{"not_interrupted", 0, false},
                                         Interruption{"before_the_copy", 1, false},
                                         Interruption{"during_the_copy", 3, false},
                                         Interruption{"between_copy_and_rename", 4, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FreeSpace, MessageNamesEverythingInOrder) {
  engine::ModelCatalogRow small{"small", "Small"};
  auto mib = [](std::uint64_t n) { return n * 1'048'576; };
  auto result = engine::free_space_check("import", small, mib(469), "469 MB model file", mib(500), "/data/models");
  // The margin is 256 MB: 469 + 256 = 725.
  EXPECT_EQ(result.error(),
            "Not enough disk space to import Small. Need at least 725 MB free (469 MB model file plus safety margin), "
            "but only 500 MB is available in /data/models.");
  // Exactly the needed amount is enough.
  EXPECT_TRUE(engine::free_space_check("import", small, mib(469), "x", mib(725), "/d"));
  // Adding the margin to UINT64_MAX would wrap round to 268,435,455 bytes, which the available
  // space exceeds, so the sum must not be allowed to overflow into an approval.
  EXPECT_FALSE(engine::free_space_check("import", small, UINT64_MAX, "x", UINT64_MAX - 1, "/d"));
}

}  // namespace
