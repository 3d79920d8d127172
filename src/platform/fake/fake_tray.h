// A tray that keeps its items and icon in memory; tests read the texts and call the handlers as the
// desktop would.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/tray.h"

namespace platform::fake {

class FakeTrayItem : public TrayStatusItem {
 public:
  explicit FakeTrayItem(TrayMenuEntry entry) : entry(std::move(entry)) {}
  util::Status set_text(std::string_view text) override;

  TrayMenuEntry entry;
  std::optional<std::string> set_text_error;
};

class FakeTray : public Tray {
 public:
  util::Result<std::shared_ptr<TrayStatusItem>> make_menu_item(const TrayMenuEntry& entry) override;
  util::Status make_icon(TrayIconOptions options) override;
  util::Status set_tooltip(std::string_view id, std::string_view text) override;

  std::vector<std::shared_ptr<FakeTrayItem>> items;  // every item made, in order
  std::map<std::string, TrayIconOptions, std::less<>> icons;
  std::optional<std::string> item_error, icon_error, tooltip_error;
};

}  // namespace platform::fake
