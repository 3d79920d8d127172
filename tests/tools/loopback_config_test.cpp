// The loopback program's configuration file: what is refused (and why, in the text the test author
// sees) and what each key changes in the configuration objects.
#include "tools/loopback_config.h"

#include <gtest/gtest.h>

#include <string>

#include "config/app_context.h"
#include "engine/model_catalog.h"
#include "engine/model_download.h"

namespace tools {
namespace {

// Parentheses matter here: with braces the string would be the two characters '@' (code 64) and
// 'a' instead of 64 times 'a'.
const std::string kDigest(64, 'a');
// "untrusted comment: k\nRWQ=\n" in base64; only its form matters here.
const std::string kPubkey = "dW50cnVzdGVkIGNvbW1lbnQ6IGsKUldRPQo=";

// One configuration text that must fail; `name` is printed with a failed check to tell the cases
// apart.
struct Refused {
  const char* name;
  std::string text;
  std::string error;  // a part of the failure text
};

TEST(LoopbackConfig, RefusesWhatCouldReachAnotherHostOrHideAMistake) {
  const Refused cases[] = {
      {"not JSON", "{\"apiBaseUrl\": ", "EOF while parsing a value at line 1 column 15"},
      {"trailing text", "{} {}", "trailing characters"},
      {"not an object", "[]", "the configuration must be a JSON object"},
      {"unknown key", R"({"apiBaseURL": "http://127.0.0.1:1"})", "unknown key \"apiBaseURL\""},
      {"key twice", R"({"apiBaseUrl": "http://127.0.0.1:1", "apiBaseUrl": "http://127.0.0.1:2"})",
       "duplicate key \"apiBaseUrl\""},
      {"URL not a string", R"({"apiBaseUrl": 8080})", "\"apiBaseUrl\" must be a string"},
      {"maker's host", R"({"apiBaseUrl": "https://api.parlune.app"})",
       "\"apiBaseUrl\" must be an http(s) URL of localhost or 127.0.0.1, not \"https://api.parlune.app\""},
      {"look-alike host", R"({"appServiceBaseUrl": "http://localhost.evil:80"})",
       "\"appServiceBaseUrl\" must be an http(s)"},
      {"user information", R"({"updaterEndpoint": "http://127.0.0.1@example.com/latest.json"})",
       "\"updaterEndpoint\" must be an http(s)"},
      {"other scheme", R"({"modelBaseUrl": "ftp://127.0.0.1/models/"})", "\"modelBaseUrl\" must be an http(s)"},
      {"white space in URL", R"({"apiBaseUrl": "http://127.0.0.1:1/a b"})", "\"apiBaseUrl\" must be an http(s)"},
      {"model prefix without slash", R"({"modelBaseUrl": "http://127.0.0.1:1/models"})",
       "\"modelBaseUrl\" must end with \"/\""},
      {"catalogue not an array", R"({"modelCatalog": {"id": "tiny"}})", "\"modelCatalog\" must be an array"},
      {"row not an object", R"({"modelCatalog": ["tiny"]})", "\"modelCatalog\"[0] must be an object"},
      {"row missing bytes", R"({"modelCatalog": [{"id": "tiny", "sha256": ")" + kDigest + R"("}]})",
       "\"modelCatalog\"[0] must have \"id\", \"sha256\" and \"bytes\""},
      {"unknown model", R"({"modelCatalog": [{"id": "huge", "sha256": ")" + kDigest + R"(", "bytes": 1}]})",
       "\"modelCatalog\"[0].id: no model \"huge\""},
      {"upper-case digest",
       R"({"modelCatalog": [{"id": "tiny", "sha256": ")" + std::string(64, 'A') + R"(", "bytes": 1}]})",
       "\"modelCatalog\"[0].sha256 must be 64 lower-case hexadecimal digits"},
      {"short digest", R"({"modelCatalog": [{"id": "tiny", "sha256": "abc", "bytes": 1}]})", ".sha256 must be 64"},
      {"negative size", R"({"modelCatalog": [{"id": "tiny", "sha256": ")" + kDigest + R"(", "bytes": -1}]})",
       "\"modelCatalog\"[0].bytes must be a positive integer"},
      {"fractional size", R"({"modelCatalog": [{"id": "tiny", "sha256": ")" + kDigest + R"(", "bytes": 1.5}]})",
       ".bytes must be a positive integer"},
      {"size as text", R"({"modelCatalog": [{"id": "tiny", "sha256": ")" + kDigest + R"(", "bytes": "10"}]})",
       ".bytes must be a positive integer"},
      {"size beyond 64 bits",
       R"({"modelCatalog": [{"id": "tiny", "sha256": ")" + kDigest + R"(", "bytes": 18446744073709551616}]})",
       ".bytes must be a positive integer"},
      {"unknown row key", R"({"modelCatalog": [{"id": "tiny", "sha": "x"}]})",
       "\"modelCatalog\"[0]: unknown key \"sha\""},
      {"key not base64", R"({"updaterPubkey": "not base64!"})", "\"updaterPubkey\" must be non-empty base64"},
      {"empty key", R"({"updaterPubkey": ""})", "\"updaterPubkey\" must be non-empty base64"},
  };
  for (const auto& c : cases) {
    auto read = read_loopback_config(c.text);
    // An accepted text has no error to look at, so this ends the test at once; a wrong message on
    // the next line is only recorded and the remaining cases still run.
    ASSERT_FALSE(read) << c.name;
    // Looks for a part of the message, so a case can name just the piece that matters, such as
    // ".sha256 must be 64".
    EXPECT_NE(read.error().find(c.error), std::string::npos) << c.name << ": " << read.error();
  }
}

TEST(LoopbackConfig, AcceptsLoopbackUrlsOfBothSchemes) {
  const char* accepted[] = {"http://127.0.0.1:8123", "https://localhost:8443/v1", "http://localhost/latest.json"};
  for (const char* url : accepted) EXPECT_TRUE(is_loopback_url(url)) << url;
  const char* refused[] = {"http://127.0.0.2",         "https://[::1]:80", "http://127.0.0.1:80x",
                           "https://127.0.0.1.nip.io", "HTTP://127.0.0.1", "http://127.0.0.1:1/\t"};
  for (const char* url : refused) EXPECT_FALSE(is_loopback_url(url)) << url;
}

// Runs both callbacks with no key set and compares the results with freshly built objects, so an
// override that is applied without its key being present shows up here.
TEST(LoopbackConfig, AnEmptyFileChangesNothing) {
  auto read = read_loopback_config("{}");
  ASSERT_TRUE(read) << read.error();
  auto built = config::generate_context(config::embedded_asset_table());
  // The callback changes this copy, while `built` stays untouched as the reference for the
  // comparisons below.
  auto context = built;
  engine::ModelCatalog catalog = engine::builtin_model_catalog();
  auto download = engine::production_download_settings(built.hosts.download, built.hosts.support_email);
  auto overrides = loopback_overrides(*read);
  overrides.context(context);
  overrides.engine(catalog, download);
  // use_page_services runs even when no host was given, so this also shows that passing the
  // built-in services through it again yields the same policy.
  EXPECT_EQ(context.security_policy, built.security_policy);
  EXPECT_EQ(context.page_services.nimbra_base_url, built.page_services.nimbra_base_url);
  EXPECT_EQ(context.updater.endpoints, built.updater.endpoints);
  // Stays false because the flag is set only along with an updater endpoint.
  EXPECT_FALSE(context.updater.allow_loopback_http);
  EXPECT_EQ(download.mirror_prefix, "https://" + built.hosts.download + "/models/");
  EXPECT_EQ(catalog.find("tiny")->sha256, engine::builtin_model_catalog().find("tiny")->sha256);
}

TEST(LoopbackConfig, EveryKeyReachesItsConfigurationObject) {
  // The four servers have different ports, 7001 to 7004, so a value that lands in the wrong field
  // fails its comparison. The raw string is closed and reopened around kDigest and kPubkey to
  // splice them in.
  auto read = read_loopback_config(R"({
    "modelBaseUrl": "http://127.0.0.1:7001/models/",
    "modelCatalog": [{"id": "tiny", "sha256": ")" +
                                   kDigest + R"(", "bytes": 4096}],
    "apiBaseUrl": "http://127.0.0.1:7002",
    "appServiceBaseUrl": "http://localhost:7003",
    "updaterEndpoint": "http://127.0.0.1:7004/latest.json",
    "updaterPubkey": ")" + kPubkey +
                                   R"("
  })");
  // Must stop the test on failure, since *read is used below.
  ASSERT_TRUE(read) << read.error();
  auto context = config::generate_context(config::embedded_asset_table());
  engine::ModelCatalog catalog = engine::builtin_model_catalog();
  auto download = engine::production_download_settings(context.hosts.download, context.hosts.support_email);
  auto overrides = loopback_overrides(*read);
  overrides.context(context);
  overrides.engine(catalog, download);

  EXPECT_EQ(context.page_services.nimbra_base_url, "http://127.0.0.1:7002");
  EXPECT_EQ(context.page_services.app_service_base_url, "http://localhost:7003");
  // The semicolon at the end of the searched text is part of the check: it shows that the
  // directive ends after the two test hosts, with no built-in host following them. The API host
  // comes first, then the app service.
  EXPECT_NE(context.security_policy.find("connect-src 'self' ipc: http://127.0.0.1:7002 http://localhost:7003;"),
            std::string::npos)
      << context.security_policy;
  EXPECT_EQ(context.updater.endpoints, std::vector<std::string>{"http://127.0.0.1:7004/latest.json"});
  EXPECT_TRUE(context.updater.allow_loopback_http);
  // The key arrives as the same base64 text that the file gave, not as decoded bytes.
  EXPECT_EQ(context.updater.pubkey, kPubkey);
  EXPECT_EQ(download.mirror_prefix, "http://127.0.0.1:7001/models/");
  // Both sources must have moved; with only the mirror replaced, a download could still go to the
  // built-in upstream address.
  EXPECT_EQ(download.upstream_prefix, "http://127.0.0.1:7001/models/");
  const auto* tiny = catalog.find("tiny");
  EXPECT_EQ(tiny->sha256, kDigest);
  EXPECT_EQ(tiny->bytes, 4096u);
  // A row the file does not name, to show that the override touches only the matching id. The null
  // check has to stop the test, as the next line dereferences the pointer.
  const auto* other = catalog.find("base");
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other->sha256, engine::builtin_model_catalog().find("base")->sha256);
}

}  // namespace
}  // namespace tools
