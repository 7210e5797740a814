// SplitURL, EscapeURLExtra and ParseHTTPDate.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "net/url_helpers.h"

namespace tallowin::net {
namespace {

TEST(SplitURLTest, SplitsAndDecodesEveryPart) {
  TURLParts p;
  ASSERT_TRUE(SplitURL("https://us%65r:p%40ss@Example.com:8443/a%20b/c.flv?x=1%2C2&y=%25#frag", p));
  EXPECT_EQ(p.Scheme, "https");
  EXPECT_EQ(p.Host, "Example.com");
  EXPECT_EQ(p.Port, 8443);
  EXPECT_EQ(p.UserName, "user");
  EXPECT_EQ(p.Password, "p@ss");
  EXPECT_EQ(p.Path, "/a b/c.flv");
  EXPECT_EQ(p.Extra, "?x=1,2&y=%");
  // Re-escaped for sending: the comma stays plain, the percent sign is escaped again.
  EXPECT_EQ(EscapeURLExtra(p.Extra), "?x=1,2&y=%25");
}

TEST(SplitURLTest, DefaultPortsAndMissingParts) {
  TURLParts p;
  ASSERT_TRUE(SplitURL("http://host/", p));
  EXPECT_EQ(p.Port, 80);
  EXPECT_EQ(p.UserName, "");
  EXPECT_EQ(p.Extra, "");
  ASSERT_TRUE(SplitURL("https://host", p));
  EXPECT_EQ(p.Port, 443);
  EXPECT_EQ(p.Path, "/");
  ASSERT_TRUE(SplitURL("file:///tmp/some%20file.txt", p));
  EXPECT_EQ(p.Scheme, "file");
  EXPECT_EQ(p.Path, "/tmp/some file.txt");
}

TEST(SplitURLTest, FailureLeavesEverythingEmpty) {
  TURLParts p;
  p.Host = "stale";
  EXPECT_FALSE(SplitURL("http://", p));
  EXPECT_EQ(p.Host, "");
  EXPECT_EQ(p.Port, 0);
  EXPECT_FALSE(SplitURL("", p));
  EXPECT_FALSE(SplitURL("http://host:99999/", p));
  // Length limits: a host of 257 characters, a path of 2049.
  EXPECT_FALSE(SplitURL("http://" + std::string(257, 'h') + "/", p));
  EXPECT_TRUE(SplitURL("http://" + std::string(250, 'h') + "/", p));
  EXPECT_FALSE(SplitURL("http://h/" + std::string(2048, 'p'), p));
  EXPECT_FALSE(SplitURL("http://h/?" + std::string(2048, 'q'), p));
}

TEST(EscapeURLExtraTest, EscapesExactlyTheListedBytes) {
  EXPECT_EQ(EscapeURLExtra("?a b&c=d"), "?a%20b&c=d");
  EXPECT_EQ(EscapeURLExtra(std::string("\xE9", 1)), "%E9");
  EXPECT_EQ(EscapeURLExtra("#%*+<>"), "%23%25%2A%2B%3C%3E");
  EXPECT_EQ(EscapeURLExtra(std::string("\x01\x1f\x7f", 3)), "%01%1F\x7f");
  EXPECT_EQ(EscapeURLExtra("?&=/:;,@!$'()~-._"), "?&=/:;,@!$'()~-._");
  EXPECT_EQ(EscapeURLPath("/a?b c"), "/a%3Fb%20c");
}

// Runs the date tests in a chosen time zone and restores the previous one.
class ZoneGuard {
 public:
  explicit ZoneGuard(const char* tz) {
    const char* old = std::getenv("TZ");
    had_ = old != nullptr;
    if (had_) old_ = old;
    setenv("TZ", tz, 1);
    tzset();
  }
  ~ZoneGuard() {
    if (had_)
      setenv("TZ", old_.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

 private:
  bool had_ = false;
  std::string old_;
};

TDateTime Utc(int y, int mo, int d, int h, int mi, int s) {
  TDateTime v = 0;
  EXPECT_TRUE(TryEncodeDateTime(y, mo, d, h, mi, s, v));
  return v;
}

constexpr double kSecond = 1.0 / 86400;

TEST(ParseHTTPDateTest, TheThreeFormsGiveTheSameInstant) {
  ZoneGuard zone("UTC0");
  const TDateTime expected = Utc(1994, 11, 6, 8, 49, 37);
  EXPECT_NEAR(ParseHTTPDate("Sun, 06 Nov 1994 08:49:37 GMT"), expected, kSecond / 2);
  EXPECT_NEAR(ParseHTTPDate("Sunday, 06-Nov-94 08:49:37 GMT"), expected, kSecond / 2);
  EXPECT_NEAR(ParseHTTPDate("Sun Nov  6 08:49:37 1994"), expected, kSecond / 2);
  // Case and surrounding blanks do not matter.
  EXPECT_NEAR(ParseHTTPDate("  sun, 06 NOV 1994 08:49:37 gmt "), expected, kSecond / 2);
}

TEST(ParseHTTPDateTest, ZoneOffsetsAndTwoDigitYears) {
  ZoneGuard zone("UTC0");
  const TDateTime gmt = ParseHTTPDate("Sun, 06 Nov 1994 08:49:37 GMT");
  EXPECT_NEAR(ParseHTTPDate("Sun, 06 Nov 1994 08:49:37 +0200"), gmt - 2.0 / 24, kSecond / 2);
  EXPECT_NEAR(ParseHTTPDate("Sun, 06 Nov 1994 08:49:37 -0130"), gmt + 1.5 / 24, kSecond / 2);
  // An offset that is no offset counts as 0.
  EXPECT_NEAR(ParseHTTPDate("Sun, 06 Nov 1994 08:49:37 +02xx"), gmt, kSecond / 2);
  EXPECT_NEAR(ParseHTTPDate("Thu, 01-Jan-79 00:00:00 GMT"), Utc(2079, 1, 1, 0, 0, 0), kSecond);
  EXPECT_NEAR(ParseHTTPDate("Tue, 01-Jan-80 00:00:00 GMT"), Utc(1980, 1, 1, 0, 0, 0), kSecond);
}

TEST(ParseHTTPDateTest, UnparsableTextsGiveZero) {
  EXPECT_EQ(ParseHTTPDate(""), 0);
  EXPECT_EQ(ParseHTTPDate("   "), 0);
  EXPECT_EQ(ParseHTTPDate("Sun, 06 Foo 1994 08:49:37 GMT"), 0);
  EXPECT_EQ(ParseHTTPDate("Sun, 31 Feb 1994 08:49:37 GMT"), 0);
  EXPECT_EQ(ParseHTTPDate("Sun, 06 Nov 1994 25:00:00 GMT"), 0);
  EXPECT_EQ(ParseHTTPDate("garbage"), 0);
}

TEST(ParseHTTPDateTest, ConvertsToTheLocalZoneOfThatInstant) {
  const char* kCentralEurope = "CET-1CEST,M3.5.0,M10.5.0/3";
  ZoneGuard zone(kCentralEurope);
  // Winter: one hour ahead of universal time; summer: two. Both in the same run, whatever the
  // season of the day the test runs.
  EXPECT_NEAR(ParseHTTPDate("Sun, 06 Nov 1994 08:49:37 GMT"), Utc(1994, 11, 6, 9, 49, 37),
              kSecond / 2);
  EXPECT_NEAR(ParseHTTPDate("Wed, 06 Jul 1994 08:49:37 GMT"), Utc(1994, 7, 6, 10, 49, 37),
              kSecond / 2);
  ZoneGuard west("EST5");
  EXPECT_NEAR(ParseHTTPDate("Sun, 06 Nov 1994 08:49:37 GMT"), Utc(1994, 11, 6, 3, 49, 37),
              kSecond / 2);
}

}  // namespace
}  // namespace tallowin::net
