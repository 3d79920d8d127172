// Nothing is written before the signature holds: the package is kept in memory, verified, then
// written to a temporary file in the program's own folder (same file system) and renamed over the
// program file, so the installed program is always either the old or the new one, never half.
// A temporary file that an interrupted install left behind (as large as the program) is removed at
// the next start and before the next install; installs and that clean-up take turns, so a file
// being written is never taken for a leftover.
#include "shell/update_facility.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <mutex>
#include <variant>
#include <vector>

#include "records/json.h"
#include "shell/minisign.h"
#include "util/http_client.h"
#include "util/http_helper.h"

namespace shell {
namespace {

std::string errno_text(int error) {
  return std::string(std::strerror(error)) + " (os error " + std::to_string(error) + ")";
}

// Reads exactly `count` digits, with no sign or blank allowed, so "07" gives 7 and "7:" fails. On
// failure `out` may hold a partial value. Callers pass at most 9 digits, which fit an int.
bool read_digits(std::string_view text, std::size_t pos, std::size_t count, int& out) {
  if (pos + count > text.size()) return false;
  out = 0;
  for (std::size_t i = pos; i < pos + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    out = out * 10 + (text[i] - '0');
  }
  return true;
}

bool leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// `m` must already be within 1 to 12, because it indexes the table.
int days_in_month(int y, int m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && leap(y) ? 29 : days[m - 1];
}

// `core` holds exactly three numbers once parse_version succeeds; an empty `pre` means a release,
// which compare_versions ranks above its pre-releases.
struct Version {
  std::vector<std::uint64_t> core;
  std::vector<std::string> pre;
};

std::optional<Version> parse_version(std::string_view text) {
  // Build metadata is cut first, so that a dash inside it is not taken for the start of a
  // pre-release: "1.2.3+a-b" is plain 1.2.3.
  if (auto plus = text.find('+'); plus != std::string_view::npos) text = text.substr(0, plus);
  Version v;
  std::string_view core = text, pre;
  // Only the first dash separates: "1.2.3-beta-1.2" splits into core "1.2.3" and identifiers
  // "beta-1" and "2".
  if (auto dash = text.find('-'); dash != std::string_view::npos)
    core = text.substr(0, dash), pre = text.substr(dash + 1);
  while (true) {
    auto dot = core.find('.');
    auto part = core.substr(0, dot);
    std::uint64_t n = 0;
    auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), n);
    // from_chars stops quietly at the first non-digit, so the end pointer has to be checked to
    // refuse "3x". An empty part ("1..3") and a number too large for 64 bits fail here too.
    if (part.empty() || ec != std::errc() || end != part.data() + part.size()) return std::nullopt;
    v.core.push_back(n);
    if (dot == std::string_view::npos) break;
    core.remove_prefix(dot + 1);
  }
  if (v.core.size() != 3) return std::nullopt;
  // The search for a dash lets "1.2.3-" enter the loop with nothing in `pre`, where the empty
  // identifier is refused instead of passing as a release. A trailing dot, as in "1.2.3-beta.", is
  // refused the same way.
  while (!pre.empty() || text.find('-') != std::string_view::npos) {
    auto dot = pre.find('.');
    auto id = pre.substr(0, dot);
    if (id.empty()) return std::nullopt;
    v.pre.emplace_back(id);
    if (dot == std::string_view::npos) break;
    pre.remove_prefix(dot + 1);
  }
  return v;
}

bool all_digits(const std::string& s) { return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos; }

// Semantic version precedence for one identifier: numbers compare by value, a number ranks below a
// word, and words compare by their bytes.
int compare_identifiers(const std::string& a, const std::string& b) {
  bool na = all_digits(a), nb = all_digits(b);
  if (na && nb) {
    // Comparing lengths first gives numeric order without converting, so no number can overflow:
    // "9" is below "10", although plain text order says otherwise.
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return a.compare(b) < 0 ? -1 : a.compare(b) > 0;
  }
  if (na != nb) return na ? -1 : 1;
  return a.compare(b) < 0 ? -1 : a.compare(b) > 0;
}

// A missing member and one of another type both give null. The pointer refers into `object`, which
// must outlive its use.
const std::string* string_member(const json::Value& object, std::string_view key) {
  const auto* v = object.find(key);
  return v && v->kind() == json::Kind::string ? &v->as_string() : nullptr;
}

// A check is made in the settings' request helper when they name one; a download always here.
util::http::Outcome fetch(const std::string& url, const std::string& accept, const UpdaterSettings& settings,
                          bool in_helper = false) {
  // Only transport is handled here: any HTTP status comes back as a Response, and the callers
  // decide which ones they accept.
  util::http::Request request;
  request.url = url;
  request.user_agent = "Parlune-Updater/" + settings.current_version;
  request.headers.emplace_back("Accept", accept);
  request.timeout = settings.timeout;
  request.cancel = settings.cancel;
  request.follow_https_redirects = true;
  if (in_helper && !settings.request_helper.empty()) return util::http::get_in_helper(settings.request_helper, request);
  auto client = util::http::Client::create();
  if (!client) return util::http::Failure{util::http::FailureKind::other, client.error()};
  return client->get(request);
}

bool acceptable_url(std::string_view url, bool allow_loopback_http) {
  return url.starts_with("https://") || (allow_loopback_http && util::http::is_loopback_http(url));
}

// The value of the "name:" field of a trusted comment; nothing when it has none.
std::optional<std::string_view> signed_field(std::string_view comment, std::string_view name) {
  // Walks the blank-separated fields and returns the first match. In "version:0.3.58
  // platform:linux-x86_64", looking for "platform" skips the first field and returns
  // "linux-x86_64". Doubled blanks only yield an empty field that matches nothing. The result is a
  // view into `comment`.
  while (!comment.empty()) {
    auto blank = comment.find_first_of(" \t");
    auto field = comment.substr(0, blank);
    if (field.size() > name.size() && field.starts_with(name) && field[name.size()] == ':')
      return field.substr(name.size() + 1);
    if (blank == std::string_view::npos) break;
    comment.remove_prefix(blank + 1);
  }
  return std::nullopt;
}

// What the signature says the package is must be what the manifest offers, and newer than this.
util::Status check_signed_identity(std::string_view comment, const OfferedUpdate& update) {
  auto version = signed_field(comment, "version");
  if (!version) return util::error("the update package's signature does not name its version");
  // Compared as text, not by precedence, so a difference in build metadata alone is also a
  // mismatch.
  if (*version != update.version)
    return util::error("the update package is signed as version " + std::string(*version) + ", not " + update.version);
  // value_or(0) makes a version that cannot be compared count as not newer, so it is refused.
  if (compare_versions(*version, update.current_version).value_or(0) <= 0)
    return util::error("the update package's version " + std::string(*version) +
                       " is not newer than the running version " + update.current_version);
  auto platform = signed_field(comment, "platform");
  if (!platform) return util::error("the update package's signature does not name its platform");
  if (*platform != kUpdatePlatform)
    return util::error("the update package is signed for " + std::string(*platform) + ", not " +
                       std::string(kUpdatePlatform));
  return {};
}

// One lock for installs and clean-up within this process. It is not recursive, so code that
// already holds it must call remove_update_leftovers, not remove_stale_update_files.
std::mutex& install_turn() {
  static std::mutex turn;
  return turn;
}

constexpr std::string_view kTempInfix = ".update-";
constexpr std::size_t kTempSuffixLength = 6;  // mkstemp's replacement for "XXXXXX"

// The caller must hold install_turn; otherwise this could delete the file an install is still
// writing. Failures are ignored, since a leftover that stays costs only disk space.
void remove_update_leftovers(const std::filesystem::path& program_file) {
  const std::string name = program_file.filename().string();
  if (name.empty()) return;
  // A bare file name has an empty parent path, which opendir cannot open; "." stands for the same
  // folder.
  const std::filesystem::path folder = program_file.parent_path().empty() ? "." : program_file.parent_path();
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  while (const dirent* entry = ::readdir(dir)) {
    if (!is_update_leftover(entry->d_name, name)) continue;
    struct stat st {};
    // Only what mkstemp makes: a regular file. Anything else of that name is not ours.
    if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
      ::unlinkat(::dirfd(dir), entry->d_name, 0);
  }
  ::closedir(dir);
}

util::Status replace_file_atomically(const std::filesystem::path& target, std::string_view bytes) {
  std::lock_guard turn(install_turn());
  remove_update_leftovers(target);
  // For a program named "parlune" this gives ".parlune.update-XXXXXX". The form must stay in step
  // with is_update_leftover, or interrupted installs would never be cleaned up.
  std::string pattern =
      (target.parent_path() / ("." + target.filename().string() + std::string(kTempInfix) + "XXXXXX")).string();
  // mkstemp writes the chosen name back into `pattern`, which the rename and the unlink below rely
  // on.
  int fd = ::mkstemp(pattern.data());
  if (fd < 0) return util::error(errno_text(errno));
  struct stat st {};
  // mkstemp creates the file readable and writable by its owner only, so the old program's
  // permission bits are carried over; without them the new program could not be executed. 0755
  // applies when there is no old file to ask.
  mode_t mode = ::stat(target.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0755;
  std::size_t written = 0;
  int error = 0;
  // write may take only part of the data, so the loop goes on from what was accepted; an
  // interrupted call is simply repeated.
  while (written < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write that returns 0 need not set errno; EIO then keeps `error` non-zero, so that a
      // short file is not renamed into place.
      error = errno ? errno : EIO;
      break;
    }
    written += static_cast<std::size_t>(n);
  }
  // The data is forced to disk before the rename, so that a crash cannot leave the program's name
  // pointing at contents that were never stored.
  if (!error && (::fchmod(fd, mode) != 0 || ::fsync(fd) != 0)) error = errno;
  // The descriptor is closed on failure too, but an earlier error is kept, as it is the one worth
  // reporting.
  if (::close(fd) != 0 && !error) error = errno;
  // The rename swaps the name in one step; a running copy of the old program keeps its own file
  // until it exits.
  if (!error && ::rename(pattern.c_str(), target.c_str()) != 0) error = errno;
  if (error) {
    ::unlink(pattern.c_str());
    return util::error(errno_text(error));
  }
  return {};
}

}  // namespace

bool is_update_leftover(std::string_view file_name, std::string_view program_name) {
  // For "parlune" the stem is 1 + 7 + 8 = 16 characters and the whole name must have 22. The
  // length is tested before any character is read, which keeps the index and the substr calls in
  // range.
  const std::size_t stem = 1 + program_name.size() + kTempInfix.size();
  if (program_name.empty() || file_name.size() != stem + kTempSuffixLength || file_name[0] != '.' ||
      file_name.substr(1, program_name.size()) != program_name ||
      file_name.substr(1 + program_name.size(), kTempInfix.size()) != kTempInfix)
    return false;
  for (char c : file_name.substr(stem))
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  return true;
}

// Blocks while an install writes its file, so it belongs on a thread that may wait.
void remove_stale_update_files(const std::filesystem::path& program_file) {
  std::lock_guard turn(install_turn());
  remove_update_leftovers(program_file);
}

std::optional<PubDate> parse_pub_date(std::string_view t) {
  PubDate d;
  // 20 is the shortest valid form, 19 characters of date and time plus "Z"; it also guarantees
  // that t[19] below exists.
  if (t.size() < 20 || t[4] != '-' || t[7] != '-' || (t[10] != 'T' && t[10] != 't' && t[10] != ' ') || t[13] != ':' ||
      t[16] != ':')
    return std::nullopt;
  if (!read_digits(t, 0, 4, d.year) || !read_digits(t, 5, 2, d.month) || !read_digits(t, 8, 2, d.day) ||
      !read_digits(t, 11, 2, d.hour) || !read_digits(t, 14, 2, d.minute) || !read_digits(t, 17, 2, d.second))
    return std::nullopt;
  // The month is checked before days_in_month uses it as an index. Second 60 is allowed for leap
  // seconds.
  if (d.month < 1 || d.month > 12 || d.day < 1 || d.day > days_in_month(d.year, d.month) || d.hour > 23 ||
      d.minute > 59 || d.second > 60)
    return std::nullopt;
  std::size_t pos = 19;
  if (t[pos] == '.') {
    std::size_t start = ++pos;
    while (pos < t.size() && t[pos] >= '0' && t[pos] <= '9') ++pos;
    std::size_t digits = pos - start;
    // At most nine digits, as nanoseconds hold no more; the largest value, 999999999, still fits
    // an int.
    if (digits == 0 || digits > 9) return std::nullopt;
    int value = 0;
    read_digits(t, start, digits, value);
    // Scales the fraction up to nanoseconds: ".25" reads as 25 and is multiplied by ten seven
    // times, giving 250000000.
    for (std::size_t i = digits; i < 9; ++i) value *= 10;
    d.nanosecond = static_cast<std::uint32_t>(value);
  }
  auto zone = t.substr(pos);
  if (zone == "Z" || zone == "z") return d;
  int hours = 0, minutes = 0;
  // The exact length refuses anything after the offset.
  if (zone.size() != 6 || (zone[0] != '+' && zone[0] != '-') || zone[3] != ':' || !read_digits(zone, 1, 2, hours) ||
      !read_digits(zone, 4, 2, minutes) || hours > 23 || minutes > 59)
    return std::nullopt;
  // "+05:30" gives 19800 and "-05:30" gives -19800; the sign covers the minutes as well as the
  // hours.
  d.offset_seconds = (zone[0] == '-' ? -1 : 1) * (hours * 3600 + minutes * 60);
  return d;
}

// Gives -1, 0 or 1 as `a` is older than, equal to or newer than `b`.
std::optional<int> compare_versions(std::string_view a, std::string_view b) {
  auto va = parse_version(a), vb = parse_version(b);
  if (!va || !vb) return std::nullopt;
  if (va->core != vb->core) return va->core < vb->core ? -1 : 1;
  // With equal cores, a release beats its own pre-releases: "1.2.3" is newer than "1.2.3-beta".
  if (va->pre.empty() || vb->pre.empty()) return va->pre.empty() == vb->pre.empty() ? 0 : (va->pre.empty() ? 1 : -1);
  for (std::size_t i = 0; i < va->pre.size() && i < vb->pre.size(); ++i)
    if (int c = compare_identifiers(va->pre[i], vb->pre[i])) return c;
  if (va->pre.size() == vb->pre.size()) return 0;
  // When all shared identifiers are equal, the longer list is newer: "1.2.3-beta" comes before
  // "1.2.3-beta.1".
  return va->pre.size() < vb->pre.size() ? -1 : 1;
}

util::Result<std::optional<OfferedUpdate>> read_update_manifest(std::string_view text,
                                                                const std::string& current_version) {
  auto manifest = json::parse(text);
  if (!manifest || manifest->kind() != json::Kind::object)
    return util::error("the update manifest is not a JSON object");
  const std::string* version = string_member(*manifest, "version");
  if (!version) return util::error("the update manifest has no version");
  auto order = compare_versions(*version, current_version);
  if (!order) return util::error("the update manifest's version is not a semantic version");
  // Decided before the platforms are looked at, so a manifest with no newer version is no error
  // even if it lacks a package for this platform.
  if (*order <= 0) return std::optional<OfferedUpdate>();

  const auto* platforms = manifest->find("platforms");
  const auto* entry = platforms ? platforms->find(kUpdatePlatform) : nullptr;
  const std::string* url = entry ? string_member(*entry, "url") : nullptr;
  const std::string* signature = entry ? string_member(*entry, "signature") : nullptr;
  if (!url || !signature) return util::error("the update manifest has no package for " + std::string(kUpdatePlatform));

  OfferedUpdate update{*version, current_version, std::nullopt, std::nullopt, *url, *signature};
  // A missing or null date is accepted, but one that is present and malformed rejects the whole
  // manifest; notes that are not text are merely left out.
  if (const auto* date = manifest->find("pub_date"); date && !date->is_null()) {
    if (date->kind() != json::Kind::string || !(update.date = parse_pub_date(date->as_string())))
      return util::error("the update manifest's pub_date is not an RFC 3339 date");
  }
  if (const std::string* notes = string_member(*manifest, "notes")) update.notes = *notes;
  return std::optional<OfferedUpdate>(std::move(update));
}

util::Result<Updater> Updater::prepare(UpdaterSettings settings) {
  if (settings.endpoint.empty()) return util::error("no update endpoint is configured");
  if (!acceptable_url(settings.endpoint, settings.allow_loopback_http))
    return util::error("the update endpoint is not an https address");
  // The key is decoded and parsed here only to prove that it can be; the settings keep the text,
  // and download_and_install decodes it again.
  auto key_file = decode_base64_text(settings.pubkey);
  if (!key_file) return util::error("the updater's public key is not base64 text");
  if (auto key = parse_minisign_public_key(*key_file); !key) return util::error(key.error());
  // Without a comparable running version, no offer could be judged newer.
  if (!parse_version(settings.current_version)) return util::error("the running version is not a semantic version");
  if (settings.program_file.empty()) return util::error("the installed program is unknown");
  return Updater(std::move(settings));
}

util::Result<std::optional<OfferedUpdate>> Updater::check() const {
  auto outcome = fetch(settings_.endpoint, "application/json", settings_, /*in_helper=*/true);
  if (auto* failure = std::get_if<util::http::Failure>(&outcome)) return util::error(failure->text);
  auto& response = std::get<util::http::Response>(outcome);
  if (response.status < 200 || response.status > 299)
    return util::error("Manifest request failed with status: " + std::to_string(response.status) + " " +
                       response.reason);
  if (response.body_error) return util::error(*response.body_error);
  return read_update_manifest(response.body, settings_.current_version);
}

util::Status Updater::download_and_install(const OfferedUpdate& update) const {
  // The address comes from the unsigned manifest, so it must pass the same test as the endpoint
  // did in prepare.
  if (!acceptable_url(update.url, settings_.allow_loopback_http))
    return util::error("the update package's address is not an https address");
  auto outcome = fetch(update.url, "application/octet-stream", settings_);
  if (auto* failure = std::get_if<util::http::Failure>(&outcome)) return util::error(failure->text);
  auto& response = std::get<util::http::Response>(outcome);
  if (response.status < 200 || response.status > 299)
    return util::error("`Download request failed with status: " + std::to_string(response.status) + " " +
                       response.reason + "`");
  if (response.body_error) return util::error(*response.body_error);

  // Both results are used unchecked because prepare, the one way to construct an Updater from
  // settings, has already decoded and parsed this key.
  auto key = parse_minisign_public_key(*decode_base64_text(settings_.pubkey));
  auto signature = decode_base64_text(update.signature);
  if (!signature) return util::error("the update's signature is not base64 text");
  // On success the result is the signature's trusted comment, which the identity check below
  // reads. The bytes verified are the very ones written afterwards, as both come from the same
  // buffer.
  auto comment = minisign_verify(*key, *signature, response.body);
  if (!comment) return util::error(comment.error());
  if (auto identity = check_signed_identity(*comment, update); !identity) return identity;
  return replace_file_atomically(settings_.program_file, response.body);
}

}  // namespace shell
