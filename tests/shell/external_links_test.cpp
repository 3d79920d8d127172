// Which links may leave the application, and that a refused link starts nothing.
#include <gtest/gtest.h>

#include "platform/fake/fake_launcher.h"
#include "shell/external_links.h"

namespace {

// Checks the filter that a link passes before it reaches the launcher. A table of inputs goes
// through trusted_link, which returns either the trimmed link or nothing; the later tests call
// open_external_url with a fake launcher that records what it was asked to open. The support
// address is handed to both functions as an argument, so the mail cases hold for this address
// alone.
constexpr const char* kSupport = "support@parlune.app";

// One input and the exact text expected back, which differs from the input where white space is
// trimmed.
struct LinkCase {
  const char* url;
  const char* opened;  // nullptr: refused
};

class TrustedLinks : public ::testing::TestWithParam<LinkCase> {};

TEST_P(TrustedLinks, AcceptsOnlyHttpsAndTheSupportMailLink) {
  auto c = GetParam();
  auto link = shell::trusted_link(c.url, kSupport);
  // An accepted link is compared as a whole, so changed letters or leftover white space would fail
  // as well.
  if (c.opened) {
    ASSERT_TRUE(link.has_value()) << c.url;
    EXPECT_EQ(*link, c.opened);
  } else {
    EXPECT_FALSE(link.has_value()) << c.url;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TrustedLinks,
    ::testing::Values(LinkCase{"https://parlune.app/help", "https://parlune.app/help"},
                      LinkCase{"  \n https://parlune.app/x\r\n\t", "https://parlune.app/x"},
                      LinkCase{"https://", "https://"}, LinkCase{"HTTPS://parlune.app", nullptr},
                      LinkCase{"Https://parlune.app", nullptr}, LinkCase{"http://parlune.app", nullptr},
                      LinkCase{"https://parlune.app/a\tb", nullptr}, LinkCase{"https://parlune.app/a\nb", nullptr},
                      LinkCase{"https://parlune.app/\x7f", nullptr}, LinkCase{"https://a\u0085b", nullptr},
                      LinkCase{"https://a\u009fb", nullptr}, LinkCase{"https://a\u00a0b", "https://a\u00a0b"},
                      LinkCase{"\u00a0https://a\u00a0", "https://a"}, LinkCase{"\u0085https://a\u0085", "https://a"},
                      LinkCase{"\u3000https://a\u2029", "https://a"}, LinkCase{"", nullptr},
                      LinkCase{" \t\n ", nullptr}, LinkCase{"mailto:support@parlune.app", "mailto:support@parlune.app"},
                      LinkCase{"MAILTO:Support@Parlune.APP", "MAILTO:Support@Parlune.APP"},
                      LinkCase{"mailto:support@parlune.app?subject=Help me", "mailto:support@parlune.app?subject=Help me"},
                      LinkCase{"mailto:support@parlune.app?", "mailto:support@parlune.app?"},
                      LinkCase{"mailto:support@parlune.app&subject=x", nullptr},
                      // The query may fill in the subject and the body, nothing else.
                      LinkCase{"mailto:support@parlune.app?Subject=a&BODY=b%0Ac",
                               "mailto:support@parlune.app?Subject=a&BODY=b%0Ac"},
                      LinkCase{"mailto:support@parlune.app?body=", "mailto:support@parlune.app?body="},
                      LinkCase{"mailto:support@parlune.app?cc=x@evil.example", nullptr},
                      LinkCase{"mailto:support@parlune.app?subject=a&bcc=x@evil.example", nullptr},
                      LinkCase{"mailto:support@parlune.app?to=x@evil.example&body=b", nullptr},
                      LinkCase{"mailto:support@parlune.app?attach=/etc/passwd", nullptr},
                      LinkCase{"mailto:support@parlune.app?%73ubject=a", nullptr},
                      LinkCase{"mailto:support@parlune.app?subject", nullptr},
                      LinkCase{"mailto:support@parlune.app?subject=a&", nullptr},
                      LinkCase{"mailto:support@parlune.appx", nullptr}, LinkCase{"mailto:other@parlune.app", nullptr},
                      LinkCase{"mailto:support@parlune.ap", nullptr}, LinkCase{"mailto:", nullptr},
                      // Only ASCII letters are lower-cased: the Kelvin sign does not become "k".
                      LinkCase{"mailto:support@parlune.app\u212a", nullptr},
                      LinkCase{"file:///etc/passwd", nullptr}, LinkCase{"javascript:alert(1)", nullptr}));

TEST(TrustedLinksNul, NulInsideIsRefused) {
  EXPECT_FALSE(shell::trusted_link(std::string_view("https://a\0b", 11), kSupport));
}

TEST(OpenExternalUrl, RefusedLinkStartsNothing) {
  platform::fake::FakeLauncher launcher;
  auto opened = shell::open_external_url(launcher, "http://parlune.app", kSupport);
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error(), shell::kUntrustedLinkText);
  // An empty record shows that the link was refused before the launcher was called.
  EXPECT_TRUE(launcher.opened_uris.empty());
}

TEST(OpenExternalUrl, HandsOverTheTrimmedLinkWithItsLetters) {
  platform::fake::FakeLauncher launcher;
  // Letter case is ignored for the comparison only: the launcher receives the link as typed, less
  // the space and newline around it.
  EXPECT_TRUE(shell::open_external_url(launcher, " MailTo:SUPPORT@parlune.app?Subject=1 \n", kSupport));
  EXPECT_EQ(launcher.opened_uris, std::vector<std::string>{"MailTo:SUPPORT@parlune.app?Subject=1"});
}

TEST(OpenExternalUrl, LauncherFailureAsksToCopyTheLink) {
  platform::fake::FakeLauncher launcher;
  // The link itself is acceptable, so the failure comes from the launcher. Its own text is not
  // passed on; the caller gets the fixed one.
  launcher.uri_error = "No application is registered as handling this file (code 1)";
  auto opened = shell::open_external_url(launcher, "https://parlune.app", kSupport);
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error(), shell::kLinkNotOpenedText);
}

}  // namespace
