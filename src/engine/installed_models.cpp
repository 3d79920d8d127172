// Installed state is read from the file system on every call; the selection lives only in
// "selected-model.txt". An import copies to "ggml-{id}.bin.import" (not the download's partial file,
// which stays for the download to resume) and renames it over the installed file, so a half-copied
// file never carries the final name and an interrupted import never leaves the model missing.
#include "engine/installed_models.h"

#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include "engine/engine_homes.h"
#include "engine/engine_status.h"
#include "util/atomic_file.h"
#include "util/sha256.h"
#include "util/utf8.h"

namespace engine {
namespace fs = std::filesystem;

// Returns every copy, in home order and with "models" ahead of "whisper.cpp/models" within a home.
// Only existence is tested: deletion needs damaged copies as well, while installed_model_file
// inspects them.
std::vector<fs::path> find_model_files(const EngineContext& ctx, const std::string& id) {
  std::vector<fs::path> found;
  for (const auto& home : quiren_home_dirs(ctx.env, ctx.folders))
    for (const auto& candidate : {home / "models" / model_file_name(id), home / "whisper.cpp/models" / model_file_name(id)})
      if (path_exists(candidate)) found.push_back(candidate);
  return found;
}

std::optional<fs::path> installed_model_file(const EngineContext& ctx, const std::string& id) {
  // A copy that fails inspection is skipped, so a damaged file in an earlier home does not hide a
  // good one in a later home.
  for (const auto& path : find_model_files(ctx, id))
    if (inspect_model_file(ctx.catalog, id, path)) return path;
  return std::nullopt;
}

// Writing uses the first home only, whereas read_selected_model_id looks through all of them.
util::Result<fs::path> selected_model_path(const EngineContext& ctx) {
  auto homes = quiren_home_dirs(ctx.env, ctx.folders);
  if (homes.empty()) return util::error(kNoHomeText);
  return homes.front() / "selected-model.txt";
}

std::optional<std::string> read_selected_model_id(const EngineContext& ctx) {
  for (const auto& home : quiren_home_dirs(ctx.env, ctx.folders)) {
    auto text = util::read_whole_file(home / "selected-model.txt");
    // A missing or undecodable file moves the search on to the next home, as does an id the
    // catalogue does not know; none of them is an error.
    if (!text || !util::utf8::is_valid(*text)) continue;
    std::string id(util::utf8::trim_whitespace(*text));
    if (ctx.catalog.find(id)) return id;
  }
  return std::nullopt;
}

util::Status write_selected_model(const EngineContext& ctx, const std::string& id) {
  // Checked before anything touches the disk, so an unknown id is never stored.
  if (!ctx.catalog.find(id)) return util::error("Unsupported Quiren model: " + id);
  auto path = selected_model_path(ctx);
  if (!path) return util::error(path.error());
  std::error_code ec;
  fs::create_directories(path->parent_path(), ec);
  if (ec) return util::error(ec.message());
  return util::write_file_atomically(*path, id);
}

// The override needs only to exist: it is neither inspected nor matched against the catalogue, so
// a model of the user's own can be used.
std::optional<fs::path> model_override(const EngineContext& ctx) {
  if (auto value = ctx.env.get("PARLUNE_WHISPER_MODEL"); value && util::utf8::is_valid(*value) && path_exists(*value))
    return fs::path(*value);
  return std::nullopt;
}

// The override wins, then the stored selection, then the first installed model in catalogue order.
// A selection whose file is gone therefore falls through to another model instead of leaving none.
std::optional<fs::path> resolve_model_path(const EngineContext& ctx) {
  if (auto path = model_override(ctx)) return path;
  if (auto selected = read_selected_model_id(ctx))
    if (auto path = installed_model_file(ctx, *selected)) return path;
  for (const auto& row : ctx.catalog.rows)
    if (auto path = installed_model_file(ctx, row.id)) return path;
  return std::nullopt;
}

util::Status free_space_check(const std::string& verb, const ModelCatalogRow& row, std::uint64_t base_bytes,
                              const std::string& description, std::uint64_t available, const fs::path& folder) {
  constexpr std::uint64_t kMargin = 268'435'456;
  // Adding the margin to a size near the 64-bit limit would wrap to a small number and let the
  // check pass, so the sum is capped at the maximum. Ordinarily 100,000,000 bytes need 368,435,456
  // free.
  std::uint64_t needed = base_bytes > std::numeric_limits<std::uint64_t>::max() - kMargin
                             ? std::numeric_limits<std::uint64_t>::max()
                             : base_bytes + kMargin;
  if (available >= needed) return {};
  return util::error("Not enough disk space to " + verb + " " + row.label + ". Need at least " +
                     format_model_size(needed) + " free (" + description + " plus safety margin), but only " +
                     format_model_size(available) + " is available in " + folder.string() + ".");
}

// Bytes an unprivileged writer may still use on the folder's volume.
static util::Result<std::uint64_t> available_bytes(const fs::path& folder) {
  struct statvfs info {};
  if (::statvfs(folder.c_str(), &info) != 0) return util::error(std::strerror(errno));
  // The block count is in units of f_frsize: 1,000 blocks of 4,096 bytes are 4,096,000 bytes. The
  // cast comes before the multiplication so that it is done in 64 bits.
  return static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
}

// Measures the need by the length of the user's file, not the catalogue's size. The folder must
// already exist, or statvfs fails and the import is refused.
util::Status check_disk_space_for_import(const EngineContext& ctx, const std::string& id, std::uint64_t length,
                                         const fs::path& folder) {
  const ModelCatalogRow* row = ctx.catalog.find(id);
  if (!row) return util::error("Unsupported Quiren model: " + id);
  auto available = available_bytes(folder);
  if (!available) return util::error("Unable to check free disk space for model import: " + available.error());
  return free_space_check("import", *row, length, format_model_size(length) + " model file", *available, folder);
}

util::Status check_disk_space_for_download(const EngineContext& ctx, const std::string& id, const fs::path& folder) {
  const ModelCatalogRow* row = ctx.catalog.find(id);
  if (!row) return util::error("Unsupported Quiren model: " + id);
  auto available = available_bytes(folder);
  if (!available) return util::error("Unable to check free disk space for model download: " + available.error());
  // Nothing has been fetched yet, so the catalogue's byte count stands for the size.
  return free_space_check("download", *row, row->bytes, row->size_label + " model", *available, folder);
}

std::vector<records::ModelCatalogEntry> build_model_catalog_entries(const EngineContext& ctx,
                                                                    const std::optional<std::string>& selected) {
  std::vector<records::ModelCatalogEntry> entries;
  for (const auto& row : ctx.catalog.rows) {
    // The values are given by position, so their order must follow the record's fields.
    records::ModelCatalogEntry e{row.id, row.label, row.use_case, row.speed, row.quality, row.size_label, row.notes};
    e.selected = selected && *selected == row.id;
    if (auto path = installed_model_file(ctx, row.id)) {
      e.installed = true;
      e.path = path->string();
      std::error_code ec;
      auto size = fs::file_size(*path, ec);
      // A size that cannot be read stays unset; the model still counts as installed.
      if (!ec) e.size_bytes = size;
    }
    entries.push_back(std::move(e));
  }
  return entries;
}

std::vector<records::ModelCatalogEntry> quiren_models(const EngineContext& ctx) {
  auto selected = read_selected_model_id(ctx);
  // With no stored selection, the model that would actually be used is marked instead. If that is
  // an override whose id matches no catalogue row, no entry is marked.
  if (!selected)
    if (auto path = resolve_model_path(ctx); path && !path->stem().empty())
      selected = model_id_from_file_stem(path->stem().string());
  return build_model_catalog_entries(ctx, selected);
}

util::Result<records::QuirenStatus> select_quiren_model(const EngineContext& ctx, const std::string& id) {
  if (!ctx.catalog.find(id)) return util::error("Unsupported Quiren model: " + id);
  // Tested before the write, so that a selection is not stored for a model that has no usable
  // file.
  if (!installed_model_file(ctx, id)) return util::error("Model " + id + " is not installed yet.");
  if (auto written = write_selected_model(ctx, id); !written) return util::error(written.error());
  return quiren_status(ctx);
}

util::Result<records::QuirenStatus> delete_quiren_model(const EngineContext& ctx, const std::string& id) {
  if (!ctx.catalog.find(id)) return util::error("Unsupported Quiren model: " + id);
  // Collects the copies from all homes, since one left behind would still be found and the model
  // would remain installed.
  auto paths = find_model_files(ctx, id);
  if (paths.empty()) return util::error("Model " + id + " is not installed.");
  for (const auto& path : paths) {
    // unlink, not remove: a folder bearing the model's name is refused, never taken away.
    if (::unlink(path.c_str()) != 0) return util::error(std::strerror(errno));
  }
  // An absent selection is an empty optional, which never equals the id, so deleting a model that
  // is not the selected one skips this block.
  if (read_selected_model_id(ctx) == id) {
    auto selection = selected_model_path(ctx);
    if (!selection) return util::error(selection.error());
    std::error_code ignored;
    fs::remove(*selection, ignored);
  }
  return quiren_status(ctx);
}

// The length test must come first: std::equal is given no end for the second string and would read
// past a shorter one. Hex digits match in either case.
static bool same_digest(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

// The import's own file beside the destination: never the download's "ggml-{id}.bin.partial",
// which a later download resumes from.
static fs::path import_file_of(const fs::path& destination) {
  fs::path file = destination;
  file += ".import";
  return file;
}

// Copies the source next to its final place while hashing it, checks the digest and the copy, and
// renames the copy over the installed file: what is installed is exactly what was hashed, and the
// old model stays usable until the new one has taken its name (one rename, on one file system). A
// quit stops the copy and removes it; the installed model is then left as it was.
static util::Status install_model_copy(const EngineContext& ctx, const ModelCatalogRow& row, const fs::path& source,
                                       const fs::path& destination) {
  const fs::path copy = import_file_of(destination);
  std::error_code ec;
  // Clears what an interrupted import may have left. The error code is not examined here and is
  // set anew by the rename.
  fs::remove(copy, ec);
  // Each failure below leaves through this helper, so the partial copy is removed before the error
  // is returned.
  auto fail = [&copy](std::string text) {
    std::error_code ignored;
    fs::remove(copy, ignored);
    return util::Status(util::error(std::move(text)));
  };
  // The digest comes from the same pass that writes the copy, so a source changed afterwards
  // cannot make the two differ. The quit callback is handed in because a large model takes a while
  // to copy.
  auto digest = util::copy_file_sha256_hex(source, copy, ctx.quitting);
  if (!digest) return fail(digest.error());
  if (!same_digest(*digest, row.sha256))
    return fail("The selected file is not the official " + row.label +
                " model (checksum mismatch). Download the model from within Parlune instead, or write to " +
                ctx.support_email + " for help.");
  if (auto checked = inspect_model_file(ctx.catalog, row.id, copy); !checked) return fail(checked.error());
  // The last point at which a quit can still leave the old model in place. The callback may be
  // empty, and calling an empty std::function throws, hence the first test.
  if (ctx.quitting && ctx.quitting()) return fail(util::kCopyStoppedText);
  // On POSIX a rename replaces an existing destination in one step, provided both names are on one
  // file system, which the shared folder ensures.
  fs::rename(copy, destination, ec);
  if (ec) return fail(ec.message());
  return {};
}

// The quick refusals come first, the long copy late, and the selection is written last so that it
// names a model already in place.
util::Result<records::QuirenStatus> import_quiren_model(const EngineContext& ctx, const std::string& id,
                                                        const fs::path& source) {
  const ModelCatalogRow* row = ctx.catalog.find(id);
  if (!row) return util::error("Unsupported Quiren model: " + id);
  std::error_code ec;
  (void)fs::status(source, ec);
  if (ec) return util::error("Model file does not exist.");
  // The comparison is case-sensitive: "model.BIN" is refused.
  if (source.extension() != ".bin") return util::error("Quiren models must be supported .bin model files.");
  auto status = fs::status(source, ec);
  if (ec) return util::error(ec.message());
  // The status follows symbolic links, so a link to a regular file is accepted while a folder
  // named "x.bin" is not.
  if (!fs::is_regular_file(status)) return util::error("Quiren model path must point to a .bin file.");
  auto length = fs::file_size(source, ec);
  if (ec) return util::error(ec.message());

  auto folder = models_dir(ctx.env, ctx.folders);
  if (!folder) return util::error(folder.error());
  // Made before the space check, which can only ask about a folder that exists.
  fs::create_directories(*folder, ec);
  if (ec) return util::error(ec.message());
  fs::path destination = *folder / model_file_name(id);
  // The full length is required even when replacing a model, because the old file and the new copy
  // lie side by side until the rename.
  if (auto space = check_disk_space_for_import(ctx, id, length, *folder); !space) return util::error(space.error());
  // Inspecting the source first turns away an unsuitable file before the time is spent on copying
  // it.
  if (auto checked = inspect_model_file(ctx.catalog, id, source); !checked) return util::error(checked.error());
  if (auto copied = install_model_copy(ctx, *row, source, destination); !copied) return util::error(copied.error());
  // If this write fails the error is returned, but the model stays installed and can be selected
  // later without another import.
  if (auto written = write_selected_model(ctx, id); !written) return util::error(written.error());
  return quiren_status(ctx);
}

}  // namespace engine
