// The project's own updater: the manifest "latest.json" fetched with libcurl, an update offered
// only for a strictly newer version, the package downloaded with Accept: application/octet-stream,
// its minisign signature verified against the configured key before anything is touched, and the
// installed program file replaced atomically (temporary file beside it, then rename).
//
// Manifest: {"version", "notes"?, "pub_date"? (RFC 3339), "platforms": {"linux-x86_64":
// {"url", "signature" (base64 of the .minisig file)}}}.
//
// The manifest itself is not signed, so the package's signed trusted comment names what the
// package is, as blank-separated "name:value" fields: "version:0.3.58 platform:linux-x86_64"
// (other fields, such as minisign's own "timestamp:", are allowed). A package is installed only
// when its signed version is the offered one and newer than the running one, and its platform is
// this one: an older package, however well signed, cannot be passed off as an update. Manifest and
// package are fetched over https only.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "util/result.h"

namespace shell {

inline constexpr std::string_view kUpdatePlatform = "linux-x86_64";

struct PubDate {
  int year = 0, month = 1, day = 1, hour = 0, minute = 0, second = 0;
  std::uint32_t nanosecond = 0;
  int offset_seconds = 0;  // east of UTC
};
// RFC 3339 date-time; nothing when the text is not one.
std::optional<PubDate> parse_pub_date(std::string_view text);

// Semantic versions ("1.2.3", "1.2.3-beta.1", build metadata ignored); nothing when unparsable.
std::optional<int> compare_versions(std::string_view a, std::string_view b);

struct UpdaterSettings {
  std::string endpoint;  // the manifest's URL
  std::string pubkey;    // base64 of the minisign public key file
  std::string current_version;
  std::filesystem::path program_file;  // the installed file an update replaces
  std::chrono::milliseconds timeout{std::chrono::minutes(10)};
  bool allow_loopback_http = false;           // tests: plain http to a loopback server
  const std::atomic<bool>* cancel = nullptr;  // set when the program quits: transfers end at once
  // The program that checks for an update in a child process (util/http_helper.h); empty: the check
  // is made in this process. The download always is.
  std::filesystem::path request_helper;
};

struct OfferedUpdate {
  std::string version;
  std::string current_version;
  std::optional<PubDate> date;
  std::optional<std::string> notes;
  std::string url;
  std::string signature;
};

// The manifest's offer for `current_version`: nothing when it offers no newer version.
util::Result<std::optional<OfferedUpdate>> read_update_manifest(std::string_view text,
                                                                const std::string& current_version);

// True for the name of a temporary file that an install of `program_name` writes beside it:
// "." + the program's name + ".update-" + six letters or digits.
bool is_update_leftover(std::string_view file_name, std::string_view program_name);

// Removes what interrupted installs left beside `program_file`; waits for an install in progress.
void remove_stale_update_files(const std::filesystem::path& program_file);

class Updater {
 public:
  // Fails when the settings cannot work: no endpoint, an unusable key, an unknown version.
  static util::Result<Updater> prepare(UpdaterSettings settings);

  // Nothing when the manifest offers no newer version.
  util::Result<std::optional<OfferedUpdate>> check() const;

  // Downloads, verifies and installs; the program file is untouched unless all of it succeeds.
  util::Status download_and_install(const OfferedUpdate& update) const;

 private:
  explicit Updater(UpdaterSettings settings) : settings_(std::move(settings)) {}
  UpdaterSettings settings_;
};

}  // namespace shell
