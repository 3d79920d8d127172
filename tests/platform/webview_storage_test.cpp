// The web view's storage folders are made for the user alone before WebKit writes there.
#include "platform/linux/webview_storage.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"
#include "support/umask_guard.h"

namespace platform::linux_backend {
namespace {

TEST(WebViewStorage, FoldersAreTheUsersAloneWhateverTheUmask) {
  testing_support::TempDir temp;
  testing_support::UmaskGuard open_mask(0);
  auto storage = webview_storage(temp.path() / "data", temp.path() / "cache", "app.parlune.desktop");
  EXPECT_EQ(storage.data, temp.path() / "data/app.parlune.desktop/webview");
  EXPECT_EQ(storage.cache, temp.path() / "cache/app.parlune.desktop/webview");
  ASSERT_TRUE(make_webview_storage(storage));
  for (const auto& folder : {storage.data, storage.data.parent_path(), storage.cache, storage.cache.parent_path()})
    EXPECT_EQ(testing_support::mode_of(folder), 0700u) << folder;
}

}  // namespace
}  // namespace platform::linux_backend
