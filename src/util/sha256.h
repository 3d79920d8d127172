// SHA-256 over bytes and over files. Digests print as 64 lower-case hexadecimal digits. Files are
// read in 1 MiB blocks, so hashing a multi-gigabyte model stays flat in memory.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "util/result.h"

namespace util {

// The raw 32-byte digest. GLib's checksum, already loaded with the toolkit: the short digests made
// at start (the hardware fingerprint) would otherwise load libcrypto, which cannot be unloaded again.
std::string sha256(std::string_view bytes);
std::string hex_lower(std::string_view bytes);
inline std::string sha256_hex(std::string_view bytes) { return hex_lower(sha256(bytes)); }
// The file's digest, or the operating system's error text when it cannot be opened or read.
Result<std::string> sha256_file_hex(const std::filesystem::path& path);

// Copies `source` to `target` (created, or emptied first) in one pass and gives the lower-case
// hexadecimal SHA-256 of exactly the bytes written, so a source that changes meanwhile cannot leave
// a copy other than what was hashed. The operating system's text on failure. `stop`, when given, is
// asked before each block; once it answers true the copy ends with kCopyStoppedText (the caller
// removes what was written).
inline constexpr const char* kCopyStoppedText = "The copy was stopped.";
Result<std::string> copy_file_sha256_hex(const std::filesystem::path& source, const std::filesystem::path& target,
                                         const std::function<bool()>& stop = {});

}  // namespace util
