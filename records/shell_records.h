// Records of the shell's own commands: their answers, the update event payload, and the two argument
// types the page sends (a permission settings target and the companion's hit shapes). Only
// `statusCode` of a diagnostic item is left out when absent; every other key is always written.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>
#include <vector>

#include "records/json.h"

namespace records {

struct DataLocations {
  std::string history_db;
  std::string models_root;
  std::string work_dir;
  std::string cache_dir;

  static constexpr std::string_view json_name = "DataLocations";
  static constexpr auto json_fields = std::tuple{
      json::field(&DataLocations::history_db, "historyDb"),
      json::field(&DataLocations::models_root, "modelsRoot"),
      json::field(&DataLocations::work_dir, "workDir"),
      json::field(&DataLocations::cache_dir, "cacheDir"),
  };
};

// What the desktop can tell about each workflow's permission. `settings_pages` names the targets
// ("microphone", "accessibility", "pasteAutomation") this desktop has a settings program for; it is
// left out where every target has one.
struct PermissionStatuses {
  std::string microphone = "not-determined";
  std::string accessibility = "not-required";
  std::string paste_automation = "not-verified";
  std::optional<std::vector<std::string>> settings_pages;

  static constexpr std::string_view json_name = "PermissionStatuses";
  static constexpr auto json_fields = std::tuple{
      json::field(&PermissionStatuses::microphone, "microphone"),
      json::field(&PermissionStatuses::accessibility, "accessibility"),
      json::field(&PermissionStatuses::paste_automation, "pasteAutomation"),
      json::field(&PermissionStatuses::settings_pages, "settingsPages").omitted_when_absent(),
  };
};

struct UpdateInfo {
  std::string version;
  std::string current_version;
  std::string pub_date;  // empty when the manifest gives none
  std::string notes;     // empty when the manifest gives none

  static constexpr std::string_view json_name = "UpdateInfo";
  static constexpr auto json_fields = std::tuple{
      json::field(&UpdateInfo::version, "version"),
      json::field(&UpdateInfo::current_version, "currentVersion"),
      json::field(&UpdateInfo::pub_date, "pubDate"),
      json::field(&UpdateInfo::notes, "notes"),
  };
};

enum class UpdateCheckKind { available, up_to_date, failed };

constexpr std::array<std::string_view, 3> json_names(UpdateCheckKind) { return {"available", "upToDate", "failed"}; }

// `info` is present exactly when kind is available, `error` exactly when it failed.
struct UpdateCheckResult {
  UpdateCheckKind kind = UpdateCheckKind::up_to_date;
  std::optional<UpdateInfo> info;
  std::optional<std::string> error;

  static constexpr std::string_view json_name = "UpdateCheckResult";
  static constexpr auto json_fields = std::tuple{
      json::field(&UpdateCheckResult::kind, "kind"),
      json::field(&UpdateCheckResult::info, "info"),
      json::field(&UpdateCheckResult::error, "error"),
  };
};

struct DiagnosticItem {
  std::string id;
  std::string label;
  std::string status;
  std::string message;
  std::string detail;
  std::string code;  // may be empty
  std::optional<std::uint16_t> status_code;

  static constexpr std::string_view json_name = "DiagnosticItem";
  static constexpr auto json_fields = std::tuple{
      json::field(&DiagnosticItem::id, "id"),
      json::field(&DiagnosticItem::label, "label"),
      json::field(&DiagnosticItem::status, "status"),
      json::field(&DiagnosticItem::message, "message"),
      json::field(&DiagnosticItem::detail, "detail"),
      json::field(&DiagnosticItem::code, "code"),
      json::field(&DiagnosticItem::status_code, "statusCode").omitted_when_absent(),
  };
};

struct DiagnosticsReport {
  std::string checked_at;
  std::string summary;  // "ok", "partial" or "failed"
  std::string message;
  std::vector<DiagnosticItem> items;

  static constexpr std::string_view json_name = "DiagnosticsReport";
  static constexpr auto json_fields = std::tuple{
      json::field(&DiagnosticsReport::checked_at, "checkedAt"),
      json::field(&DiagnosticsReport::summary, "summary"),
      json::field(&DiagnosticsReport::message, "message"),
      json::field(&DiagnosticsReport::items, "items"),
  };
};

// Answered as the bare JSON string.
enum class LaunchAtLoginStatus {
  enabled,
  disabled,
  requires_approval,
  disabled_by_windows,
  needs_applications_folder,
  unsupported,
};

constexpr std::array<std::string_view, 6> json_names(LaunchAtLoginStatus) {
  return {"enabled", "disabled", "requiresApproval", "disabledByWindows", "needsApplicationsFolder", "unsupported"};
}

// Argument `target` of `open_permission_settings`; read only.
enum class PermissionSettingsTarget { microphone, accessibility, paste_automation };

constexpr std::array<std::string_view, 3> json_names(PermissionSettingsTarget) {
  return {"microphone", "accessibility", "pasteAutomation"};
}

// The two variants of a hit shape. They stand outside `HitShape` so that they are complete (and
// default-constructible) where the variant is declared.
struct HitShapeCircle {
  double cx = 0;
  double cy = 0;
  double r = 0;

  static constexpr std::string_view json_name = "variant HitShape::Circle";
  static constexpr auto json_fields = std::tuple{
      json::field(&HitShapeCircle::cx, "cx"),
      json::field(&HitShapeCircle::cy, "cy"),
      json::field(&HitShapeCircle::r, "r"),
  };
  bool operator==(const HitShapeCircle&) const = default;
};

struct HitShapeRect {
  double x = 0;
  double y = 0;
  double w = 0;
  double h = 0;

  static constexpr std::string_view json_name = "variant HitShape::Rect";
  static constexpr auto json_fields = std::tuple{
      json::field(&HitShapeRect::x, "x"),
      json::field(&HitShapeRect::y, "y"),
      json::field(&HitShapeRect::w, "w"),
      json::field(&HitShapeRect::h, "h"),
  };
  bool operator==(const HitShapeRect&) const = default;
};

// A clickable area of the companion window, tagged by `kind`; read only. No value is range-checked.
struct HitShape {
  using Circle = HitShapeCircle;
  using Rect = HitShapeRect;

  std::variant<Circle, Rect> shape;
  bool operator==(const HitShape&) const = default;
};

inline std::string serialize_data_locations(const DataLocations& d) { return json::write_compact(d); }
inline std::string serialize_permission_statuses(const PermissionStatuses& p) { return json::write_compact(p); }
inline std::string serialize_update_check_result(const UpdateCheckResult& r) { return json::write_compact(r); }
// Also the payload of "parlune://update-available".
inline std::string serialize_update_info(const UpdateInfo& i) { return json::write_compact(i); }
inline std::string serialize_diagnostics_report(const DiagnosticsReport& r) { return json::write_compact(r); }
inline std::string serialize_launch_at_login_status(LaunchAtLoginStatus s) { return json::write_compact(s); }

}  // namespace records

namespace json {

// An object whose `kind` names the variant (anywhere among the members) and whose other members are
// its fields, or an array [kind, fields...]. The tag is settled before any field is read.
template <>
struct Codec<records::HitShape> {
  static bool read(const Value& v, ReadContext& ctx, records::HitShape& out);
  static bool read(const Node& n, ReadContext& ctx, records::HitShape& out);
};

}  // namespace json
