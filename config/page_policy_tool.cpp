// Test tool: prints the content security policy that the shell sends with the embedded page (the
// production policy with the packed scripts' hash sources), so page tests can serve the built page
// under exactly that policy.
#include <iostream>

#include "config/app_context.h"
#include "config/asset_server.h"

int main() {
  const config::EmbeddedAssetTable& table = config::embedded_asset_table();
  config::AppContext context = config::generate_context(table);
  std::cout << config::policy_with_script_hashes(context.security_policy, table) << "\n";
  return 0;
}
