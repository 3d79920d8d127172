// The page server's rule: path resolution and fallbacks, unpacking, content types and the policy
// header, over a small table packed at test time, plus the table that the build embedded.
#include "config/asset_server.h"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "util/base64.h"
#include "util/sha256.h"

namespace config {
namespace {

// Packs text as one complete Brotli stream. The encoder reads size as the room in the buffer and
// writes back the number of bytes produced, so the buffer starts at the worst-case size and is cut
// after the call. Without the cut, the zeros behind the stream would be trailing data, which
// brotli_unpack refuses.
std::vector<unsigned char> pack(const std::string& text) {
  std::size_t size = BrotliEncoderMaxCompressedSize(text.size()) + 16;
  std::vector<unsigned char> out(size);
  EXPECT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, text.size(),
                                    reinterpret_cast<const uint8_t*>(text.data()), &size, out.data()));
  out.resize(size);
  return out;
}

// A table over files given as key -> content; the spans point into `packed`.
struct TestTable {
  explicit TestTable(const std::map<std::string, std::string>& files) {
    // std::map walks its keys in sorted order, so keys, packed and assets share one sorted index.
    // For kSite, index 0 is "/assets/a b.js", and CorruptDataIsNotServed depends on that.
    for (const auto& [key, content] : files) {
      keys.push_back(key);
      packed.push_back(pack(content));
    }
    // This is a second loop so that both vectors have stopped growing before an asset refers to
    // their elements. A reallocation moves the strings, and a short string's characters move with
    // it.
    for (std::size_t i = 0; i < keys.size(); ++i) assets.push_back({keys[i], packed[i]});
    table.assets = assets;
    // Readable words stand in for digests here, so the policy tests can spell out their expected
    // text. They are not hashes of the files in the table.
    table.script_hash_sources = {"'sha256-deeplink'", "'sha256-main'"};
  }
  std::vector<std::string> keys;
  std::vector<std::vector<unsigned char>> packed;
  std::vector<EmbeddedAsset> assets;
  EmbeddedAssetTable table;
};

// The keys cover each way a path can be answered: directly, through ".html", through "/index.html"
// below a folder, and through the page itself. The WAV content is built with an explicit length of
// 12, because a plain C string would end at the first zero byte and leave just "RIFF".
const std::map<std::string, std::string> kSite = {
    {"/index.html", "<!doctype html><p>page</p>"},
    {"/assets/style.css", "body{}"},
    {"/assets/main.js", "console.log(1)"},
    {"/assets/a b.js", "spaced"},
    {"/docs.html", "docs page"},
    {"/guide/index.html", "guide page"},
    {"/assets/error-B8RBf6yl.wav", std::string("RIFF\0\0\0\0WAVE", 12)},
};

// The script-src directive stands in the middle, so a source appended at the end of the whole
// policy would land in connect-src and fail the test.
const char* const kPolicy =
    "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; "
    "connect-src ipc: http://ipc.localhost";

struct ResolveCase {
  std::string path;
  std::string key;
};

class ResolveTest : public ::testing::TestWithParam<ResolveCase> {};

TEST_P(ResolveTest, FindsTheAnsweringKey) {
  TestTable t(kSite);
  auto key = resolve_asset_key(t.table, GetParam().path);
  ASSERT_TRUE(key.has_value());
  EXPECT_EQ(*key, GetParam().key);
}

// The fallbacks can be read from the pairs. "/guide/" loses its last slash, neither "/guide" nor
// "/guide.html" is a key, and "/guide/index.html" answers. "/settings/engine" has no such key at
// any step, so the page answers, and a missing script gets the page too instead of an empty
// result. "%2Fassets%2Fstyle.css" needs its slashes decoded before it can equal a key.
INSTANTIATE_TEST_SUITE_P(Paths, ResolveTest,
                         ::testing::Values(ResolveCase{"/", "/index.html"}, ResolveCase{"", "/index.html"},
                                           ResolveCase{"index.html", "/index.html"},
                                           ResolveCase{"/index.html", "/index.html"},
                                           ResolveCase{"/assets/style.css", "/assets/style.css"},
                                           ResolveCase{"/assets/style.css/", "/assets/style.css"},
                                           ResolveCase{"/assets/a%20b.js", "/assets/a b.js"},
                                           ResolveCase{"%2Fassets%2Fstyle.css", "/assets/style.css"},
                                           ResolveCase{"/docs", "/docs.html"},
                                           ResolveCase{"/guide", "/guide/index.html"},
                                           ResolveCase{"/guide/", "/guide/index.html"},
                                           ResolveCase{"/settings/engine", "/index.html"},
                                           ResolveCase{"/assets/missing.js", "/index.html"},
                                           ResolveCase{"/../index.html", "/index.html"}));

// The last fallback is itself a lookup: with no "/index.html" in the table the result is empty,
// while a direct hit still works.
TEST(ResolveAssetKey, NothingAnswersWithoutThePage) {
  TestTable t(std::map<std::string, std::string>{{"/assets/style.css", "x"}});
  EXPECT_FALSE(resolve_asset_key(t.table, "/client/route").has_value());
  EXPECT_EQ(resolve_asset_key(t.table, "/assets/style.css"), "/assets/style.css");
}

// An escape needs two hex digits, and anything else is copied as it stands. In "%%41" the first
// "%" is followed by "%4", so it stays, and the scan then turns "%41" into "A". Decoding works on
// bytes: "%C3%A9" becomes the two bytes of one UTF-8 character.
TEST(PercentDecode, DecodesOnlyCompleteEscapes) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"%41", "A"}, {"%2f", "/"}, {"%2F%2f", "//"}, {"a%20b", "a b"}, {"%4", "%4"},
      {"%zz", "%zz"}, {"100%", "100%"}, {"%%41", "%A"}, {"%C3%A9", "\xC3\xA9"}, {"", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(percent_decode(in), out) << in;
}

// The type hangs on the text after a dot, so "/assets/html" gets the general binary type although
// its name ends in "html".
TEST(ContentType, FollowsTheExtension) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/index.html", "text/html; charset=utf-8"},
      {"/assets/index-gqkL42de.js", "text/javascript; charset=utf-8"},
      {"/assets/index-D7IvlRj_.css", "text/css; charset=utf-8"},
      {"/assets/start-BpzNtZCH.wav", "audio/wav"},
      {"/assets/blob", "application/octet-stream"},
      {"/assets/html", "application/octet-stream"},
  };
  for (const auto& [key, type] : cases) EXPECT_EQ(content_type_for(key), type) << key;
}

// The hashes go behind 'self' and before the semicolon, in table order, and the other directives
// keep their text and order.
TEST(PolicyWithScriptHashes, AppendsAfterTheDirectivesOwnSources) {
  TestTable t(kSite);
  EXPECT_EQ(policy_with_script_hashes(kPolicy, t.table),
            "default-src 'self'; script-src 'self' 'sha256-deeplink' 'sha256-main'; "
            "style-src 'self' 'unsafe-inline'; img-src 'self' data:; connect-src ipc: http://ipc.localhost");
}

TEST(PolicyWithScriptHashes, AddsTheDirectiveWhenThePolicyHasNone) {
  TestTable t(kSite);
  EXPECT_EQ(policy_with_script_hashes("default-src 'self'", t.table),
            "default-src 'self'; script-src 'sha256-deeplink' 'sha256-main'");
  // A directive whose name only begins with "script-src" is another directive.
  EXPECT_EQ(policy_with_script_hashes("script-src-elem 'self'", t.table),
            "script-src-elem 'self'; script-src 'sha256-deeplink' 'sha256-main'");
}

struct ServeCase {
  std::string path;
  std::string key;
  bool with_policy;
};

class ServeTest : public ::testing::TestWithParam<ServeCase> {};

// The bytes are compared with the original content, zeros included, so unpacking must keep the
// exact length. Files other than pages must carry an empty csp.
TEST_P(ServeTest, UnpacksAndAddsThePolicyToPagesOnly) {
  TestTable t(kSite);
  AppContext context;
  context.security_policy = kPolicy;
  // The context holds a pointer to the table, so t has to outlive each serve_asset call.
  context.assets = &t.table;
  auto served = serve_asset(context, GetParam().path);
  ASSERT_TRUE(served.has_value());
  EXPECT_EQ(served->key, GetParam().key);
  EXPECT_EQ(served->bytes, kSite.at(GetParam().key));
  EXPECT_EQ(served->content_type, content_type_for(GetParam().key));
  if (GetParam().with_policy) {
    EXPECT_EQ(served->csp, policy_with_script_hashes(kPolicy, t.table));
  } else {
    EXPECT_EQ(served->csp, "");
  }
}

// The policy follows the key that answers, not the path asked for: "/history" has no extension but
// is answered by "/index.html" and so gets the policy.
INSTANTIATE_TEST_SUITE_P(Requests, ServeTest,
                         ::testing::Values(ServeCase{"/", "/index.html", true},
                                           ServeCase{"/history", "/index.html", true},
                                           ServeCase{"/docs", "/docs.html", true},
                                           ServeCase{"/assets/style.css", "/assets/style.css", false},
                                           ServeCase{"/assets/main.js", "/assets/main.js", false},
                                           ServeCase{"/assets/error-B8RBf6yl.wav", "/assets/error-B8RBf6yl.wav",
                                                     false}));

TEST(ServeAsset, CorruptDataIsNotServed) {
  TestTable t(kSite);
  t.packed[0].resize(t.packed[0].size() / 2);  // "/assets/a b.js" cut short
  // The span carries its own length and has to be set again after the resize; the old one would
  // still cover the whole stream.
  t.assets[0].compressed = t.packed[0];
  AppContext context;
  context.assets = &t.table;
  // A key that is found but cannot be unpacked gives an empty result, with no fallback to the
  // page.
  EXPECT_FALSE(serve_asset(context, "/assets/a%20b.js").has_value());
}

// The repeated text packs into far fewer bytes than its 100003 characters, so the output size
// cannot be judged from the input size. One byte missing or one byte too many must each give an
// empty result.
TEST(BrotliUnpack, RefusesTruncatedAndTrailingData) {
  auto packed = pack(std::string(100000, 'x') + "end");
  auto whole = brotli_unpack(packed);
  ASSERT_TRUE(whole.has_value());
  EXPECT_EQ(whole->size(), 100003u);
  std::vector<unsigned char> cut(packed.begin(), packed.end() - 1);
  EXPECT_FALSE(brotli_unpack(cut).has_value());
  auto extra = packed;
  extra.push_back(0);
  EXPECT_FALSE(brotli_unpack(extra).has_value());
}

// Builds a policy source from the unpacked content, in the form that script_hash_sources holds.
std::string hash_source_of(const std::string& content) {
  return "'sha256-" + util::base64_encode(util::sha256(content)) + "'";
}

// The table the build packed from the web interface folder.
TEST(EmbeddedAssetTable, CarriesThePageAndTheHashesOfItsScripts) {
  const auto& table = embedded_asset_table();
  ASSERT_NE(table.find("/index.html"), nullptr);
  auto page = brotli_unpack(table.find("/index.html")->compressed);
  ASSERT_TRUE(page.has_value());
  EXPECT_NE(page->find("<div id=\"root\">"), std::string::npos);

  std::vector<std::string> script_hashes;
  std::string main_hash;
  for (const auto& asset : table.assets) {
    ASSERT_EQ(asset.key.front(), '/');
    auto bytes = brotli_unpack(asset.compressed);
    ASSERT_TRUE(bytes.has_value()) << asset.key;
    if (asset.key.ends_with(".js")) {
      script_hashes.push_back(hash_source_of(*bytes));
      // The main script is the one whose key the page names in a src attribute. If the page names
      // none, main_hash stays empty and the comparison with slot 1 below fails.
      if (page->find("src=\"" + std::string(asset.key) + "\"") != std::string::npos) main_hash = script_hashes.back();
    }
  }
  // A SHA-256 digest has 32 bytes, which is 44 characters in base64. With 8 characters for the
  // opening quote and "sha256-" and 1 for the closing quote that makes 53.
  for (auto source : table.script_hash_sources) EXPECT_EQ(source.size(), 53u) << source;
  EXPECT_EQ(table.script_hash_sources[1], main_hash);
  // The order of the slots matters: slot 1 belongs to the script the page loads by src, and slot 0
  // must match a different packed script.
  EXPECT_NE(table.script_hash_sources[0], main_hash);
  EXPECT_NE(std::find(script_hashes.begin(), script_hashes.end(), table.script_hash_sources[0]), script_hashes.end());
}

}  // namespace
}  // namespace config
