// Build-time tool: packs the built web interface folder into the program. Writes each file
// Brotli-compressed, an assembler file that embeds them with .incbin, and embedded_assets.cpp that
// defines config::embedded_asset_table() with the script hash sources of the two scripts.
//
//   asset-packer --input <ui folder> --output <generated folder> [--deep-link </assets/x.js>]
//
// The main script is the one module script that index.html loads. The deep-link module is the key
// given with --deep-link, else the only other script named "index-" (anything else is an error);
// the modules that the main script loads on demand carry their source's name and are packed as
// plain assets, allowed by the policy's 'self'. Outputs are rewritten only when their content
// changes, and the assembler file carries each packed file's digest, so a changed asset always
// re-assembles it.
#include <brotli/encode.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Options {
  fs::path input;
  fs::path output;
  std::string deep_link;
};

struct Asset {
  std::string key;  // "/assets/main.js"
  fs::path source;
  std::string packed_name;  // file name under <output>/assets
};

[[noreturn]] void fail(const std::string& text) {
  std::cerr << "asset-packer: " << text << "\n";
  std::exit(1);
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) fail("cannot read " + path.string());
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Leaves an unchanged file alone so that its dependants are not rebuilt.
void write_if_changed(const fs::path& path, const std::string& content) {
  std::error_code ec;
  if (fs::exists(path, ec)) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    if (s.str() == content) return;
  }
  fs::path temp = path;
  temp += ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << content;
    if (!out) fail("cannot write " + temp.string());
  }
  fs::rename(temp, path, ec);
  if (ec) fail("cannot replace " + path.string() + ": " + ec.message());
}

std::string sha256(const std::string& data) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (EVP_Digest(data.data(), data.size(), digest, &size, EVP_sha256(), nullptr) != 1) fail("SHA-256 failed");
  return std::string(reinterpret_cast<char*>(digest), size);
}

std::string base64(const std::string& data) {
  std::string out(4 * ((data.size() + 2) / 3) + 1, '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

std::string hex(const std::string& data) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : data) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

std::string hash_source(const std::string& content) { return "'sha256-" + base64(sha256(content)) + "'"; }

std::string brotli(const std::string& data, bool text) {
  std::size_t size = BrotliEncoderMaxCompressedSize(data.size());
  if (size == 0) size = data.size() + 1024;
  std::string out(size, '\0');
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, text ? BROTLI_MODE_TEXT : BROTLI_MODE_GENERIC,
                             data.size(), reinterpret_cast<const uint8_t*>(data.data()), &size,
                             reinterpret_cast<uint8_t*>(out.data())))
    fail("Brotli compression failed");
  out.resize(size);
  return out;
}

// The src of the one <script type="module"> element of the page, as a table key.
std::string main_script_key(const std::string& page) {
  std::vector<std::string> found;
  for (std::size_t at = page.find("<script"); at != std::string::npos; at = page.find("<script", at + 1)) {
    std::size_t end = page.find('>', at);
    if (end == std::string::npos) break;
    std::string tag = page.substr(at, end - at);
    if (tag.find("type=\"module\"") == std::string::npos) continue;
    std::size_t src = tag.find("src=\"");
    if (src == std::string::npos) continue;
    src += 5;
    std::size_t close = tag.find('"', src);
    if (close == std::string::npos) continue;
    std::string key = tag.substr(src, close - src);
    if (key.rfind("./", 0) == 0) key.erase(0, 1);
    if (key.empty() || key.front() != '/') key.insert(0, "/");
    found.push_back(key);
  }
  if (found.size() != 1) fail("index.html must load exactly one module script, found " + std::to_string(found.size()));
  return found.front();
}

std::string cpp_literal(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7f) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\%03o", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

Options parse_options(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (i + 1 >= argc) fail("missing value after " + arg);
    std::string value = argv[++i];
    if (arg == "--input") o.input = value;
    else if (arg == "--output") o.output = value;
    else if (arg == "--deep-link") o.deep_link = value;
    else fail("unknown option " + arg);
  }
  if (o.input.empty() || o.output.empty()) fail("usage: asset-packer --input DIR --output DIR [--deep-link KEY]");
  return o;
}

std::vector<Asset> collect(const fs::path& root) {
  std::vector<Asset> assets;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    std::string rel = fs::relative(entry.path(), root).generic_string();
    if (rel.empty() || rel.front() == '.' || rel.find("/.") != std::string::npos) continue;  // hidden files
    assets.push_back({"/" + rel, entry.path(), ""});
  }
  std::sort(assets.begin(), assets.end(), [](const Asset& a, const Asset& b) { return a.key < b.key; });
  for (std::size_t i = 0; i < assets.size(); ++i) assets[i].packed_name = "asset-" + std::to_string(i) + ".br";
  return assets;
}

const Asset& find(const std::vector<Asset>& assets, const std::string& key, const char* role) {
  for (const auto& a : assets)
    if (a.key == key) return a;
  fail(std::string(role) + " " + key + " is not in the web interface folder");
}

std::string deep_link_key(const std::vector<Asset>& assets, const std::string& main_key, const std::string& given) {
  if (!given.empty()) return given;
  std::vector<std::string> others;
  for (const auto& a : assets)
    if (a.key.rfind("/assets/index-", 0) == 0 && a.key.size() > 3 && a.key.compare(a.key.size() - 3, 3, ".js") == 0 &&
        a.key != main_key)
      others.push_back(a.key);
  if (others.size() != 1) fail("cannot tell the deep-link module among " + std::to_string(others.size()) +
                               " other index- scripts; name it with --deep-link");
  return others.front();
}

bool is_text(const std::string& key) {
  for (const char* ext : {".html", ".js", ".css", ".json", ".svg"}) {
    std::string e = ext;
    if (key.size() >= e.size() && key.compare(key.size() - e.size(), e.size(), e) == 0) return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  Options options = parse_options(argc, argv);
  fs::path input = fs::absolute(options.input);
  fs::path output = fs::absolute(options.output);
  std::vector<Asset> assets = collect(input);
  const Asset& page = find(assets, "/index.html", "the page");
  std::string main_key = main_script_key(read_file(page.source));
  const Asset& main_script = find(assets, main_key, "the main script");
  const Asset& deep_link = find(assets, deep_link_key(assets, main_key, options.deep_link), "the deep-link module");
  std::string hashes[2] = {hash_source(read_file(deep_link.source)), hash_source(read_file(main_script.source))};

  fs::create_directories(output / "assets");
  std::ostringstream as, cpp;
  as << "# Generated by asset-packer from " << input.generic_string() << "; do not edit.\n"
     << "\t.section .rodata.parlune_assets,\"a\",@progbits\n";
  cpp << "// Generated by asset-packer from " << input.generic_string() << "; do not edit.\n"
      << "#include \"config/app_context.h\"\n\nextern \"C\" {\n";
  for (std::size_t i = 0; i < assets.size(); ++i) {
    std::string packed = brotli(read_file(assets[i].source), is_text(assets[i].key));
    fs::path packed_path = output / "assets" / assets[i].packed_name;
    write_if_changed(packed_path, packed);
    std::string sym = "parlune_asset_" + std::to_string(i);
    as << "# " << assets[i].key << " sha256 " << hex(sha256(packed)) << "\n"
       << "\t.balign 16\n\t.globl " << sym << "\n\t.hidden " << sym << "\n" << sym << ":\n"
       << "\t.incbin " << cpp_literal(packed_path.generic_string()) << "\n"
       << "\t.globl " << sym << "_end\n\t.hidden " << sym << "_end\n" << sym << "_end:\n";
    cpp << "extern const unsigned char " << sym << "[];\nextern const unsigned char " << sym << "_end[];\n";
  }
  as << "\t.section .note.GNU-stack,\"\",@progbits\n";
  cpp << "}\n\nnamespace config {\n\nconst EmbeddedAssetTable& embedded_asset_table() {\n"
      << "  static const EmbeddedAsset assets[] = {\n";
  for (std::size_t i = 0; i < assets.size(); ++i) {
    std::string sym = "parlune_asset_" + std::to_string(i);
    cpp << "      {" << cpp_literal(assets[i].key) << ", {" << sym << ", " << sym << "_end}},\n";
  }
  cpp << "  };\n"
      << "  // The deep-link module " << deep_link.key << ", then the main script " << main_key << ".\n"
      << "  static const EmbeddedAssetTable table{assets, {" << cpp_literal(hashes[0]) << ", "
      << cpp_literal(hashes[1]) << "}};\n  return table;\n}\n\n}  // namespace config\n";
  write_if_changed(output / "embedded_assets.s", as.str());
  write_if_changed(output / "embedded_assets.cpp", cpp.str());
  return 0;
}
