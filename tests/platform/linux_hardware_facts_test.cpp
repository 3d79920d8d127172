/*
 * Checks the hardware facts against small made-up copies of the system's PCI, CPU and release
 * files. Each test writes its files into a temporary folder first and then hands their paths to
 * the facts object, so results do not hinge on the machine's own devices. Values that these files
 * do not fix are only checked for being present. Missing sources must give an empty result, not a
 * made-up one.
 */
#include "platform/linux/linux_hardware_facts.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Creates the parent folders too, and the stream closes on return, so the facts object reads
// complete files.
void put(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << text;
}

// PCI classes starting with 0x03 are display controllers, so 0x030000 and 0x030200 are both
// listed. Only the second has a memory file, holding 8,589,934,592 bytes (8 GiB); the first must
// report null.
TEST(LinuxHardwareFacts, DisplayControllersInTheProbeShape) {
  testing_support::TempDir dir;
  auto pci = dir.path() / "pci";
  put(pci / "0000:00:02.0/class", "0x030000\n");
  put(pci / "0000:00:02.0/vendor", "0xABCD\n");
  put(pci / "0000:00:02.0/device", "0x1234\n");
  put(pci / "0000:01:00.0/class", "0x030200\n");
  put(pci / "0000:01:00.0/vendor", "0x1002\n");
  put(pci / "0000:01:00.0/device", "0xffff\n");
  put(pci / "0000:01:00.0/mem_info_vram_total", "8589934592\n");
  put(pci / "0000:00:03.0/class", "0x020000\n");  // a network controller is no adapter
  platform::linux_backend::LinuxHardwareFacts facts(pci, dir.path() / "cpuinfo", dir.path() / "os-release");
  auto json = facts.video_controllers_json();
  ASSERT_TRUE(json);
  // Names come from pci.ids where the system has it, so only the shape and memory are fixed here.
  EXPECT_EQ(json->front(), '[');
  EXPECT_NE(json->find(R"("AdapterRAM":null)"), std::string::npos) << *json;
  EXPECT_NE(json->find(R"("AdapterRAM":8589934592)"), std::string::npos) << *json;
  EXPECT_EQ(json->find("0x02"), std::string::npos);
  // A missing device folder gives no value at all, which differs from an empty list.
  EXPECT_FALSE(platform::linux_backend::LinuxHardwareFacts(dir.path() / "none").video_controllers_json());
}

TEST(LinuxHardwareFacts, CpuNameAndOsBuild) {
  testing_support::TempDir dir;
  // The trailing blanks must be trimmed from the CPU name.
  put(dir.path() / "cpuinfo", "processor\t: 0\nmodel name\t: Example CPU @ 3.00GHz  \nflags\t: fpu\n");
  put(dir.path() / "os-release", "NAME=\"Debian\"\nVERSION_ID=\"12\"\n");
  platform::linux_backend::LinuxHardwareFacts facts(dir.path(), dir.path() / "cpuinfo", dir.path() / "os-release");
  EXPECT_EQ(facts.cpu_name(), "Example CPU @ 3.00GHz");
  auto build = facts.os_build();
  EXPECT_TRUE(build.readable);
  EXPECT_TRUE(build.build && !build.build->empty());
  EXPECT_EQ(build.update, "12");
  EXPECT_GT(facts.logical_processors(), 0u);
  EXPECT_TRUE(facts.total_memory());
  platform::linux_backend::LinuxHardwareFacts missing(dir.path(), dir.path() / "no-cpuinfo", dir.path() / "no-release");
  EXPECT_FALSE(missing.cpu_name());
  // The update comes from VERSION_ID without its quotes, so it is empty once the release file is
  // missing.
  EXPECT_FALSE(missing.os_build().update);
}

}  // namespace
