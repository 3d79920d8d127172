// The built-in page policies of this backend: no origin that would reach a loopback listener in
// place of the shell, and no way to re-point the page's base or to submit a form.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "config/app_context.h"
#include "config/asset_server.h"

namespace config {
namespace {

// Splits a policy at the semicolons, then each part at blanks, the first word being the name.
// "default-src 'self'; img-src 'self' data:" gives two entries, the second with two sources.
// Leading blanks are skipped by the stream. A directive without sources gets no entry, and a
// repeated one collects the sources of both.
std::map<std::string, std::vector<std::string>> directives(const std::string& policy) {
  std::map<std::string, std::vector<std::string>> out;
  std::stringstream text(policy);
  for (std::string part; std::getline(text, part, ';');) {
    std::stringstream words(part);
    std::string name, source;
    words >> name;
    while (words >> source) out[name].push_back(source);
  }
  return out;
}

TEST(PagePolicy, NamesNoWindowsOriginAndForbidsBaseAndForms) {
  const AppContext context = generate_context(embedded_asset_table());
  for (const std::string& policy : {context.security_policy, context.dev_security_policy}) {
    auto d = directives(policy);
    // Asking for an absent directive yields an empty list, so a policy that lacks it fails the
    // comparison.
    EXPECT_EQ(d["base-uri"], std::vector<std::string>{"'none'"}) << policy;
    EXPECT_EQ(d["form-action"], std::vector<std::string>{"'none'"}) << policy;
    EXPECT_EQ(d["img-src"], (std::vector<std::string>{"'self'", "data:", "asset:"})) << policy;
    EXPECT_EQ(policy.find(".localhost"), std::string::npos) << policy;
  }
  auto production = directives(context.security_policy);
  // The whole list is compared in order, so one extra origin is enough to fail.
  EXPECT_EQ(production["connect-src"], (std::vector<std::string>{"'self'", "ipc:", "https://" + context.hosts.api,
                                                                 "https://" + context.hosts.webapp}));
  EXPECT_EQ(context.page_services.nimbra_base_url, "https://" + context.hosts.api);
  EXPECT_EQ(context.page_services.app_service_base_url, "https://" + context.hosts.webapp);
}

TEST(PagePolicy, ConnectsToTheOriginsOfThePageServices) {
  AppContext context = generate_context(embedded_asset_table());
  use_page_services(context, {"http://127.0.0.1:8123", "http://localhost:9000/stats/v2"});
  EXPECT_EQ(directives(context.security_policy)["connect-src"],
            (std::vector<std::string>{"'self'", "ipc:", "http://127.0.0.1:8123", "http://localhost:9000"}));
  EXPECT_EQ(directives(context.dev_security_policy)["connect-src"],
            (std::vector<std::string>{"'self'", "ipc:", "http://localhost:*", "ws://localhost:*",
                                      "http://127.0.0.1:8123", "http://localhost:9000"}));
  EXPECT_EQ(context.page_services.app_service_base_url, "http://localhost:9000/stats/v2");
}

}  // namespace
}  // namespace config
