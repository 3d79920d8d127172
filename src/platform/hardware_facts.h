// What the machine is made of, as the hardware probe needs it: processor name and count, memory,
// the operating-system build, and the graphics adapters as a JSON list of {"Name", "AdapterRAM"}
// objects (the shape the Windows video-controller query prints, so one parser serves every backend).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

struct OsBuild {
  bool readable = false;              // the build facts could be looked up at all
  std::optional<std::string> build;   // kernel release here; CurrentBuild on Windows
  std::optional<std::string> update;  // distribution VERSION_ID here; UBR on Windows
};

class HardwareFacts {
 public:
  virtual ~HardwareFacts() = default;
  // Nothing when the query failed.
  virtual std::optional<std::string> video_controllers_json() const = 0;
  virtual std::optional<std::string> cpu_name() const = 0;
  virtual std::optional<std::uint64_t> total_memory() const = 0;  // nothing when unknown or 0
  virtual unsigned logical_processors() const = 0;                 // 0 when unknown
  virtual OsBuild os_build() const = 0;
};

}  // namespace platform
