// The tray's status line item as the core holds it once the tray exists.
#pragma once

#include <string_view>

#include "util/result.h"

namespace platform {

class TrayStatusItem {
 public:
  virtual ~TrayStatusItem() = default;
  virtual util::Status set_text(std::string_view text) = 0;
};

}  // namespace platform
