// Sizes and digests are those of the published whisper.cpp GGML files; the catalogue's byte figures
// (not the digests' file sizes) drive the size floor and the disk-space rule.
#include "engine/model_catalog.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <system_error>

namespace engine {
namespace fs = std::filesystem;

// Holds the fixed table of known models and judges whether a file on disk can be one of them. An
// id is the key throughout: find looks it up by exact match and gives null when it is unknown, and
// the file name is built from it. A row's byte figure yields the smallest size accepted, which
// inspect_model_file applies before it opens the file and compares the first four bytes. The
// pointer find returns leads into the catalogue's own rows, so the catalogue must outlive it and
// its rows must not be changed meanwhile.
const ModelCatalogRow* ModelCatalog::find(std::string_view id) const {
  for (const auto& row : rows)
    if (row.id == id) return &row;
  return nullptr;
}

const ModelCatalog& builtin_model_catalog() {
  // Built once and kept until the program ends, so row pointers taken from it stay valid. The last
  // field is in whole MiB: 75 * 1'048'576 = 78'643'200 for tiny, and 1600 and 3100 MiB for the two
  // rows labelled in GB. An id must match the middle of the file name ggml-{id}.bin.
  static const ModelCatalog catalog{{
      {"tiny", "Tiny", "Smoke test / very old machines", "Fastest", "Low", "~75 MB",
       "Use only to test permissions and end-to-end flow.",
       "be07e048e1e599ad46341c8d2a135645097a538221678b7acdd1b1919c6e1b21", 78'643'200},
      {"base", "Base", "Ultra-fast short dictation", "Very fast", "Basic", "~142 MB",
       "Good for quick feasibility checks; weaker on names and mixed language.",
       "60ed5bc3dd14eea856493d334349b405782ddcaf0028d4b5df4088345fba2efe", 148'897'792},
      {"small", "Small", "Quiren default dictation", "Fast", "Good", "~469 MB",
       "Best first local model for resource-aware dictation testing.",
       "1be3a9b2063867b937e64e2ec7483364a79917e157fa98c5d94b5c1fffea987b", 491'782'144},
      {"medium-q5_0", "Medium Q5", "Longer dictation and CPU-friendly higher accuracy", "Moderate", "Better", "~540 MB",
       "Quantized model for users who want better local dictation without a large memory footprint.",
       "19fea4b380c3a618ec4723c3eef2eb785ffba0d0538cf43f8f235e7b3b34220f", 566'231'040},
      {"large-v3-turbo-q5_0", "Large v3 Turbo Q5", "Recommended high-end local dictation", "Moderate", "High", "~600 MB",
       "Best balance for strong local dictation on Apple Silicon and capable Windows machines.",
       "394221709cd5ad1f40c46e6031ca61bce88931e6e088c188294c6d5a55ffa7e2", 629'145'600},
      {"large-v3-turbo", "Large v3 Turbo", "Fast high-quality transcription", "Slower", "High", "~1.6 GB",
       "Fast and strong, but pruned for speed; not the highest-accuracy Whisper option.",
       "1fc70f774d38eb169993ac391eea357ef47c88757ef72ee5943879b7e8e2bc69", 1'677'721'600},
      {"large-v3", "Large v3", "Highest accuracy local transcription", "Slowest", "Highest", "~3.1 GB",
       "Use when quality matters more than disk, memory, and latency.",
       "64d182b440b98d5203c4f9bd541544d84c605196c4f7b845dfa11fb23594d1e2", 3'250'585'600},
  }};
  return catalog;
}

// The ids are repeated here by hand, so a catalogue row added without a factor silently gets 1.0,
// a cost between small and medium-q5_0.
float model_cost_factor(std::string_view id) {
  static constexpr std::pair<std::string_view, float> kFactors[] = {
      {"tiny", 0.2f}, {"base", 0.4f}, {"small", 0.7f}, {"medium-q5_0", 1.1f},
      {"large-v3-turbo-q5_0", 1.5f}, {"large-v3-turbo", 2.0f}, {"large-v3", 2.5f}};
  for (const auto& [key, factor] : kFactors)
    if (key == id) return factor;
  return 1.0f;
}

// Megabytes round up, so a single byte shows as "1 MB" and no non-empty file as "0 MB". From 1 GiB
// on, one decimal is shown: 1'677'721'600 bytes are 1.5625 GiB and print as "1.6 GB".
std::string format_model_size(std::uint64_t bytes) {
  constexpr std::uint64_t kMiB = 1'048'576, kGiB = 1'073'741'824;
  if (bytes < kGiB) return std::to_string((bytes + kMiB - 1) / kMiB) + " MB";
  char text[64];
  std::snprintf(text, sizeof text, "%.1f GB", static_cast<double>(bytes) / static_cast<double>(kGiB));
  return text;
}

// Three fifths of the catalogue size, rounded down. Dividing before multiplying avoids overflow,
// and the remainder term restores what the division drops: 148'897'792 gives 29'779'558 * 3 + 2 *
// 3 / 5 = 89'338'675.
std::uint64_t model_size_floor(const ModelCatalogRow& row) { return row.bytes / 5 * 3 + row.bytes % 5 * 3 / 5; }

std::string model_file_name(std::string_view id) { return "ggml-" + std::string(id) + ".bin"; }

// Undoes model_file_name once the extension is gone: "ggml-small" gives "small". A stem without
// the prefix comes back unchanged, so the result need not be a catalogue id.
std::string model_id_from_file_stem(std::string_view stem) {
  if (stem.starts_with("ggml-")) stem.remove_prefix(5);
  return std::string(stem);
}

util::Status inspect_model_file(const ModelCatalog& catalog, std::string_view id, const fs::path& path) {
  const ModelCatalogRow* row = catalog.find(id);
  if (!row) return util::error("Unsupported Quiren model: " + std::string(id));
  std::error_code ec;
  // Follows symbolic links, so a link to a regular file passes the test below, while a folder does
  // not.
  auto status = fs::status(path, ec);
  if (ec) return util::error("Unable to inspect downloaded model: " + ec.message());
  if (!fs::is_regular_file(status)) return util::error("Quiren model path must point to a .bin file.");
  auto length = fs::file_size(path, ec);
  if (ec) return util::error("Unable to inspect downloaded model: " + ec.message());
  std::uint64_t floor = model_size_floor(*row);
  if (length < floor)
    return util::error(row->label + " model file looks incomplete. Expected at least " + format_model_size(floor) +
                       ", got " + format_model_size(length) + ".");
  struct Close {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  // The owner closes the file on each of the returns that follow.
  std::unique_ptr<std::FILE, Close> file(std::fopen(path.c_str(), "rb"));
  if (!file) return util::error("Unable to inspect downloaded model: " + std::string(std::strerror(errno)));
  unsigned char header[4];
  if (std::fread(header, 1, 4, file.get()) != 4) {
    std::string why = std::ferror(file.get()) ? std::strerror(errno) : "failed to fill whole buffer";
    return util::error("Unable to read model header: " + why);
  }
  // Joins the bytes with the lowest first, whatever the machine's byte order: 01 02 03 04 gives
  // 0x04030201. The top byte is widened before the shift, because as a plain int it could run into
  // the sign bit.
  std::uint32_t magic = header[0] | (header[1] << 8) | (header[2] << 16) | (std::uint32_t(header[3]) << 24);
  if (magic != kGgmlMagic) return util::error(path.string() + " is not a recognized Parlune local model file.");
  return {};
}

}  // namespace engine
