// The tray icon as the core asks for it: menu items made one by one (each can change its text
// later), an icon with a tooltip and a menu on the right button, and handlers called on the main
// thread. Every call here is made on the main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.h"

namespace platform {

// A menu item of the tray; the core keeps the status line's item to change its text.
class TrayStatusItem {
 public:
  virtual ~TrayStatusItem() = default;
  virtual util::Status set_text(std::string_view text) = 0;
};

struct TrayMenuEntry {
  std::string id;
  std::string text;
  bool enabled = true;
};

struct TrayImage {
  int width = 0;
  int height = 0;
  std::span<const std::uint8_t> rgba;  // rows top to bottom; copied by the backend
};

enum class TrayIconEvent { left_button_released, other };

struct TrayIconOptions {
  std::string id;
  TrayImage image;
  // Draws the icon anew at the square size the tray asks for (RGBA rows, size * size * 4 bytes);
  // without it, `image` is scaled.
  std::function<std::vector<std::uint8_t>(int size)> draw_at;
  std::string tooltip;
  std::vector<std::shared_ptr<TrayStatusItem>> menu;  // items made by this tray, in menu order
  bool menu_on_left_click = false;
  std::function<void(const std::string& item_id)> on_menu_event;
  std::function<void(TrayIconEvent)> on_icon_event;
};

class Tray {
 public:
  virtual ~Tray() = default;
  // Error: the shell's text.
  virtual util::Result<std::shared_ptr<TrayStatusItem>> make_menu_item(const TrayMenuEntry& entry) = 0;
  // Builds the menu and the icon; the tray keeps the icon alive under its id until exit.
  virtual util::Status make_icon(TrayIconOptions options) = 0;
  // Changes the tooltip of the icon `id`; nothing happens when there is no such icon.
  virtual util::Status set_tooltip(std::string_view id, std::string_view text) = 0;
};

}  // namespace platform
