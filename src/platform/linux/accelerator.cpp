// Accelerator parsing. Modifier names are matched case-insensitively ignoring blanks, "_" and "-",
// as the page's own shortcut rules do; a key is a single character, a named key or "Key" + letter.
#include "platform/linux/accelerator.h"

#include <array>
#include <cctype>
#include <utility>

namespace platform::linux_backend {
namespace {

// Turns a shortcut text into modifier bits and one X keysym name. parse_accelerator() cuts the
// text at each "+", trims the part and squeezes it to a lower-case name without blanks, "_" or
// "-". That name is tried as a modifier first; otherwise the part must be the shortcut's single
// key, looked up by character or by name. The helpers report "no match" as 0 or an empty string,
// and the parser turns that into an error where needed.
std::string squeeze(std::string_view part) {
  std::string out;
  for (char c : part)
    if (c != ' ' && c != '_' && c != '-' && c != '\t')
      out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Returns 0 for a name that is no modifier and 0x100 for one that is known but unsupported, so
// 0x100 must stay distinct from the real modifier bits.
unsigned modifier_of(const std::string& name) {
  static const std::array<std::pair<const char*, unsigned>, 18> names = {{
      {"commandorcontrol", kControl},
      {"commandorctrl", kControl},
      {"cmdorcontrol", kControl},
      {"cmdorctrl", kControl},
      {"primary", kControl},
      {"mod", kControl},
      {"control", kControl},
      {"ctrl", kControl},
      {"ctl", kControl},
      {"command", kSuper},
      {"cmd", kSuper},
      {"meta", kSuper},
      {"super", kSuper},
      {"alt", kAlt},
      {"option", kAlt},
      {"opt", kAlt},
      {"shift", kShift},
      {"altgr", 0},
  }};
  // The table's 0 marks "altgr" as unsupported; it becomes 0x100 here because a plain 0 would send
  // the name on to the key lookup.
  for (const auto& [n, bit] : names)
    if (name == n) return bit == 0 ? 0x100 : bit;
  return 0;
}

// Named keys (lower-cased, squeezed) to X keysym names.
std::string named_key(const std::string& name) {
  static const std::array<std::pair<const char*, const char*>, 34> keys = {{
      {"space", "space"},
      {"spacebar", "space"},
      {"enter", "Return"},
      {"return", "Return"},
      {"tab", "Tab"},
      {"escape", "Escape"},
      {"esc", "Escape"},
      {"backspace", "BackSpace"},
      {"delete", "Delete"},
      {"del", "Delete"},
      {"insert", "Insert"},
      {"home", "Home"},
      {"end", "End"},
      {"pageup", "Prior"},
      {"pagedown", "Next"},
      {"arrowup", "Up"},
      {"up", "Up"},
      {"arrowdown", "Down"},
      {"down", "Down"},
      {"arrowleft", "Left"},
      {"left", "Left"},
      {"arrowright", "Right"},
      {"right", "Right"},
      {"plus", "plus"},
      {"minus", "minus"},
      {"comma", "comma"},
      {"period", "period"},
      {"slash", "slash"},
      {"backslash", "backslash"},
      {"semicolon", "semicolon"},
      {"quote", "apostrophe"},
      {"backquote", "grave"},
      {"bracketleft", "bracketleft"},
      {"bracketright", "bracketright"},
  }};
  // These names come before the pattern rules below, which handle function keys, "key" + letter
  // and "digit" + digit.
  for (const auto& [n, sym] : keys)
    if (name == n) return sym;
  // F1..F24
  if (name.size() >= 2 && name.size() <= 3 && name[0] == 'f') {
    int n = 0;
    for (std::size_t i = 1; i < name.size(); ++i) {
      if (!std::isdigit(static_cast<unsigned char>(name[i]))) return "";
      n = n * 10 + (name[i] - '0');
    }
    // "f12" gives n = 1, then 12, and so "F12"; "f25" is out of range and falls through to the
    // empty result.
    if (n >= 1 && n <= 24) return "F" + std::to_string(n);
  }
  // The name is already lower case, so "KeyA" arrives as "keya" and gives "a".
  if (name.size() == 4 && name.compare(0, 3, "key") == 0 && std::isalpha(static_cast<unsigned char>(name[3])))
    return std::string(1, name[3]);
  if (name.size() == 6 && name.compare(0, 5, "digit") == 0 && std::isdigit(static_cast<unsigned char>(name[5])))
    return std::string(1, name[5]);
  return "";
}

// "+" has no entry because the parser splits on it; that key is written as "plus".
std::string single_character_key(char c) {
  if (std::isalnum(static_cast<unsigned char>(c))) return std::string(1, static_cast<char>(std::tolower(c)));
  static const std::array<std::pair<char, const char*>, 11> punct = {{
      {',', "comma"},
      {'.', "period"},
      {'/', "slash"},
      {';', "semicolon"},
      {'\'', "apostrophe"},
      {'[', "bracketleft"},
      {']', "bracketright"},
      {'\\', "backslash"},
      {'-', "minus"},
      {'=', "equal"},
      {'`', "grave"},
  }};
  for (const auto& [ch, sym] : punct)
    if (c == ch) return sym;
  return "";
}

}  // namespace

util::Result<Accelerator> parse_accelerator(std::string_view text) {
  Accelerator out;
  std::size_t start = 0;
  // `<=` gives a trailing "+" its empty last part: for "Ctrl+" start becomes 5, equal to the size,
  // and the part is rejected below. Empty text fails the same way. After a normal last part start
  // is size + 1, which ends the loop.
  while (start <= text.size()) {
    std::size_t end = text.find('+', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view raw = text.substr(start, end - start);
    start = end + 1;
    // trim
    while (!raw.empty() && std::isspace(static_cast<unsigned char>(raw.front()))) raw.remove_prefix(1);
    while (!raw.empty() && std::isspace(static_cast<unsigned char>(raw.back()))) raw.remove_suffix(1);
    if (raw.empty()) return util::error("Invalid shortcut: " + std::string(text));
    std::string name = squeeze(raw);
    if (unsigned bit = modifier_of(name)) {
      if (bit == 0x100) return util::error("Unsupported modifier in shortcut: " + std::string(text));
      out.modifiers |= bit;
      continue;
    }
    // A single character is taken from `raw`, since squeezing would delete "-" and "Ctrl+-" would
    // lose its key.
    std::string key = raw.size() == 1 ? single_character_key(raw.front()) : named_key(name);
    if (key.empty()) return util::error("Unknown key in shortcut: " + std::string(raw));
    // Modifiers may repeat or follow the key, but a second key is refused, even the same one.
    if (!out.keysym.empty()) return util::error("A shortcut has one key: " + std::string(text));
    out.keysym = key;
  }
  // Reached with no key when the text holds only modifiers, such as "Ctrl+Shift".
  if (out.keysym.empty()) return util::error("A shortcut needs a key: " + std::string(text));
  return out;
}

}  // namespace platform::linux_backend
