// The scheme test is byte for byte: "HTTPS://" and "http://" are refused. Mail links compare with
// ASCII letters lower-cased only, so an address cannot be smuggled in through other case mappings.
// Control characters (C0, DEL and C1) are refused anywhere in the link, after Unicode trimming.
// A mail link's query may only fill in the subject and the body: recipients ("to", "cc", "bcc")
// or attachments named by a page would send mail the user never meant to send.
#include "shell/external_links.h"

#include "util/utf8.h"

namespace shell {
namespace {

// The text is valid UTF-8 (it came in as a JSON string), so a C1 character is C2 80..C2 9F.
bool has_control_character(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x20 || byte == 0x7F) return true;
    if (byte == 0xC2 && i + 1 < text.size()) {
      auto next = static_cast<unsigned char>(text[i + 1]);
      if (next >= 0x80 && next <= 0x9F) return true;
    }
  }
  return false;
}

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// Each "&"-separated field is "subject=..." or "body=..." (names compared lower-cased); an empty
// query fills in nothing.
bool only_subject_and_body(std::string_view lowered_query) {
  if (lowered_query.empty()) return true;
  for (;;) {
    auto end = lowered_query.find('&');
    auto field = lowered_query.substr(0, end);
    if (!field.starts_with("subject=") && !field.starts_with("body=")) return false;
    if (end == std::string_view::npos) return true;
    lowered_query.remove_prefix(end + 1);
  }
}

bool is_support_mail_link(std::string_view link, std::string_view support_email) {
  std::string lowered = ascii_lower(link);
  std::string target = "mailto:" + std::string(support_email);
  if (lowered == target) return true;
  return lowered.size() > target.size() && lowered.compare(0, target.size(), target) == 0 &&
         lowered[target.size()] == '?' && only_subject_and_body(std::string_view(lowered).substr(target.size() + 1));
}

}  // namespace

std::optional<std::string> trusted_link(std::string_view url, std::string_view support_email) {
  std::string_view link = util::utf8::trim_whitespace(url);
  if (has_control_character(link) || link.empty()) return std::nullopt;
  if (link.starts_with("https://") || is_support_mail_link(link, support_email)) return std::string(link);
  return std::nullopt;
}

util::Status open_external_url(platform::Launcher& launcher, std::string_view url, std::string_view support_email) {
  auto link = trusted_link(url, support_email);
  if (!link) return util::error(std::string(kUntrustedLinkText));
  if (!launcher.open_uri(*link)) return util::error(std::string(kLinkNotOpenedText));
  return {};
}

}  // namespace shell
