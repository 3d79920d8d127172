// Display controllers are PCI class 0x03xxxx. Adapter names come from the system's pci.ids when it
// is installed, else from the vendor and device numbers; memory is reported only where the driver
// publishes it (mem_info_vram_total), as the Windows query reports none for many adapters too.
#include "platform/linux/linux_hardware_facts.h"

#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "records/json_writer.h"
#include "util/utf8.h"

namespace platform::linux_backend {
namespace fs = std::filesystem;

namespace {

// Gives the first line, trimmed. A file that cannot be opened or has no content yields nullopt,
// while a blank first line yields an empty string, so callers have to tell the two apart.
std::optional<std::string> read_line(const fs::path& path) {
  std::ifstream in(path);
  std::string line;
  if (!in || !std::getline(in, line)) return std::nullopt;
  return std::string(util::utf8::trim_whitespace(line));
}

// "Vendor Device" from pci.ids, when the file and both entries are there.
std::optional<std::string> pci_ids_name(const std::string& vendor, const std::string& device) {
  // The second file is tried when the first is missing or lacks either entry.
  for (const char* file : {"/usr/share/misc/pci.ids", "/usr/share/hwdata/pci.ids"}) {
    std::ifstream in(file);
    if (!in) continue;
    std::string line, vendor_name;
    while (std::getline(in, line)) {
      if (line.empty() || line[0] == '#') continue;
      // A vendor line starts with four hex digits and two spaces, so its name begins at column 6.
      // Device lines have a leading tab, which moves the name to column 7; lines with two tabs are
      // subsystems and are passed over.
      if (line[0] != '\t') {
        if (!vendor_name.empty()) break;  // past our vendor's block
        if (line.compare(0, 4, vendor) == 0 && line.size() > 6) vendor_name = line.substr(6);
      } else if (!vendor_name.empty() && line.size() > 7 && line[1] != '\t' && line.compare(1, 4, device) == 0) {
        return vendor_name + " " + line.substr(7);
      }
    }
  }
  return std::nullopt;
}

// Brings an id to the form pci.ids uses: "0x10AB" becomes "10ab". An unreadable file gives an
// empty string, which matches no vendor and leads to the fallback name.
std::string hex_id(const fs::path& file) {
  std::string id = read_line(file).value_or("");
  if (id.rfind("0x", 0) == 0) id = id.substr(2);
  for (char& c : id) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return id;
}

}  // namespace

LinuxHardwareFacts::LinuxHardwareFacts(fs::path pci_devices, fs::path cpuinfo, fs::path os_release)
    : pci_devices_(std::move(pci_devices)), cpuinfo_(std::move(cpuinfo)), os_release_(std::move(os_release)) {}

std::optional<std::string> LinuxHardwareFacts::video_controllers_json() const {
  std::error_code ec;
  fs::directory_iterator it(pci_devices_, ec);
  // An unreadable device folder gives nullopt, whereas a readable one without display controllers
  // gives an empty array.
  if (ec) return std::nullopt;
  std::vector<fs::path> devices;
  for (const auto& entry : it) devices.push_back(entry.path());
  // Directory order is unspecified; sorting by path keeps the output stable between calls.
  std::sort(devices.begin(), devices.end());
  json::Writer w(json::Layout::compact);
  w.begin_array();
  for (const auto& dev : devices) {
    auto cls = read_line(dev / "class");
    if (!cls || cls->rfind("0x03", 0) != 0) continue;
    std::string vendor = hex_id(dev / "vendor"), device = hex_id(dev / "device");
    std::string name = pci_ids_name(vendor, device).value_or("PCI display controller " + vendor + ":" + device);
    w.begin_object();
    w.key("Name");
    w.string(name);
    w.key("AdapterRAM");
    auto vram = read_line(dev / "mem_info_vram_total");
    // Fewer than 20 digits means at most 9999999999999999999, which still fits in 64 bits, so
    // stoull cannot throw for range. Anything else, including a missing file, is written as null.
    if (vram && !vram->empty() && std::all_of(vram->begin(), vram->end(), ::isdigit) && vram->size() < 20)
      w.unsigned_integer(std::stoull(*vram));
    else
      w.null();
    w.end_object();
  }
  w.end_array();
  return w.take();
}

// Returns the first matching line in file order. Keys are trimmed because cpuinfo pads them with
// tabs before the colon, and only the first colon splits, so a value may contain others.
std::optional<std::string> LinuxHardwareFacts::cpu_name() const {
  std::ifstream in(cpuinfo_);
  if (!in) return std::nullopt;
  std::string line;
  while (std::getline(in, line)) {
    auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    auto key = util::utf8::trim_whitespace(std::string_view(line).substr(0, colon));
    if (key == "model name" || key == "Hardware" || key == "cpu model")
      return std::string(util::utf8::trim_whitespace(std::string_view(line).substr(colon + 1)));
  }
  return std::nullopt;
}

std::optional<std::uint64_t> LinuxHardwareFacts::total_memory() const {
  struct sysinfo info {};
  if (::sysinfo(&info) != 0) return std::nullopt;
  // totalram counts units of mem_unit bytes. Widening before the multiplication matters where
  // unsigned long has 32 bits: 2097152 units of 4096 bytes make 8589934592.
  std::uint64_t total = static_cast<std::uint64_t>(info.totalram) * info.mem_unit;
  if (total == 0) return std::nullopt;
  return total;
}

unsigned LinuxHardwareFacts::logical_processors() const {
  // Counts the processors online now, not those configured. sysconf returns -1 on failure, which
  // becomes 0 here.
  long n = ::sysconf(_SC_NPROCESSORS_ONLN);
  return n > 0 ? static_cast<unsigned>(n) : 0;
}

platform::OsBuild LinuxHardwareFacts::os_build() const {
  platform::OsBuild build;
  struct utsname names {};
  if (::uname(&names) != 0) return build;
  // Readability depends on uname alone; a missing os-release file merely leaves update as it was
  // initialized.
  build.readable = true;
  build.build = std::string(names.release);
  std::ifstream in(os_release_);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("VERSION_ID=", 0) != 0) continue;
    std::string value = line.substr(11);
    // Strips one pair of matching quotes, so "24.04" in quotes becomes 24.04. The length test
    // keeps a lone quote character from counting as both ends. The loop runs on, so a later
    // VERSION_ID line would win.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
      value = value.substr(1, value.size() - 2);
    build.update = value;
  }
  return build;
}

}  // namespace platform::linux_backend
