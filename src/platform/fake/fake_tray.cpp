// The fake tray fails only when a test asks it to.
#include "platform/fake/fake_tray.h"

namespace platform::fake {

// Keeps tray texts and icons in memory, and a call with its error field set fails before it
// changes anything.
util::Status FakeTrayItem::set_text(std::string_view text) {
  if (set_text_error) return util::error(*set_text_error);
  entry.text = std::string(text);
  return {};
}

util::Result<std::shared_ptr<TrayStatusItem>> FakeTray::make_menu_item(const TrayMenuEntry& entry) {
  if (item_error) return util::error(*item_error);
  auto item = std::make_shared<FakeTrayItem>(entry);
  // The list shares ownership with the caller, so a test sees later set_text() changes.
  items.push_back(item);
  return std::shared_ptr<TrayStatusItem>(item);
}

util::Status FakeTray::make_icon(TrayIconOptions options) {
  if (icon_error) return util::error(*icon_error);
  // Copied first, because `options` is moved from in the next call.
  std::string id = options.id;
  icons.insert_or_assign(id, std::move(options));
  return {};
}

util::Status FakeTray::set_tooltip(std::string_view id, std::string_view text) {
  auto it = icons.find(id);
  // An unknown id succeeds, even with tooltip_error set.
  if (it == icons.end()) return {};
  if (tooltip_error) return util::error(*tooltip_error);
  it->second.tooltip = std::string(text);
  return {};
}

}  // namespace platform::fake
