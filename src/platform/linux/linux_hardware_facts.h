// Hardware facts on Linux: /proc/cpuinfo, sysinfo, uname and /etc/os-release, and the PCI display
// controllers under /sys/bus/pci/devices turned into the {"Name", "AdapterRAM"} list the probe
// parses. The roots are parameters so tests can point them at a tree of their own.
#pragma once

#include <filesystem>

#include "platform/hardware_facts.h"

namespace platform::linux_backend {

class LinuxHardwareFacts : public platform::HardwareFacts {
 public:
  LinuxHardwareFacts(std::filesystem::path pci_devices = "/sys/bus/pci/devices",
                     std::filesystem::path cpuinfo = "/proc/cpuinfo",
                     std::filesystem::path os_release = "/etc/os-release");

  std::optional<std::string> video_controllers_json() const override;
  std::optional<std::string> cpu_name() const override;
  std::optional<std::uint64_t> total_memory() const override;
  unsigned logical_processors() const override;
  platform::OsBuild os_build() const override;

 private:
  std::filesystem::path pci_devices_, cpuinfo_, os_release_;
};

}  // namespace platform::linux_backend
