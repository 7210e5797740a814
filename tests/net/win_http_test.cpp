// TWinHTTP against the scripted server: outcomes, bodies, headers, progress and requests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/dispatcher.h"
#include "net/win_http.h"
#include "net_test_support.h"
#include "support/test_support.h"

namespace tallowin::net {
namespace {

using test::EventLog;
using test::Pattern;
using test::TestServer;
using test::WaitIdle;
using Events = std::vector<std::string>;

std::string Url(const std::string& path) {
  return TestServer::Shared().Url(path);
}

// A component as the program configures it, talking to the server directly.
struct Fixture {
  TWinHTTP http;
  EventLog log;
  Fixture() {
    http.Proxy.AccessType = TWinHTTPAccessType::atDirect;
    log.Attach(http);
  }
  void Fetch(const std::string& url) {
    http.URL = url;
    ASSERT_TRUE(http.Read());
    ASSERT_TRUE(WaitIdle(http));
  }
};

TEST(WinHTTPTest, BodyWithAndWithoutContentLength) {
  Fixture f;
  f.Fetch(Url("/data?size=10000"));
  EXPECT_EQ(f.log.events, Events{"OnDone 10000"});
  EXPECT_EQ(f.log.body, Pattern(0, 10000));
  EXPECT_EQ(f.http.StatusCode(), 200);
  EXPECT_EQ(f.http.ContentType(), "application/octet-stream");

  Fixture g;
  g.Fetch(Url("/data?size=9000&nolen=1"));
  EXPECT_EQ(g.log.events, Events{"OnDone 9000"});
  EXPECT_EQ(g.log.body, Pattern(0, 9000));
  EXPECT_EQ(g.http.ContentLength(), 0);
}

TEST(WinHTTPTest, ProgressComesPerBlockWithItsFigures) {
  Fixture f;
  f.Fetch(Url("/data?size=10000"));
  // 4096 + 4096 + 1808
  ASSERT_EQ(f.log.progress.size(), 3u);
  EXPECT_EQ(f.log.progress[0].BytesRead, 4096);
  EXPECT_EQ(f.log.progress[0].DataSize, 10000);
  EXPECT_EQ(f.log.progress[0].PercentsDone, 41);  // 40.96
  EXPECT_EQ(f.log.progress[1].PercentsDone, 82);  // 81.92
  EXPECT_EQ(f.log.progress[2].BytesRead, 10000);
  EXPECT_EQ(f.log.progress[2].PercentsDone, 100);

  Fixture g;
  g.http.SetTransferBufferSize(1000);
  g.Fetch(Url("/data?size=10000"));
  EXPECT_EQ(g.log.progress.size(), 10u);
  g.http.SetTransferBufferSize(1);
  EXPECT_EQ(g.http.TransferBufferSize(), 255u);
}

TEST(WinHTTPTest, ErrorStatusHandsTheBodyToOnHTTPError) {
  Fixture f;
  f.Fetch(Url("/status?code=404&size=120"));
  EXPECT_EQ(f.log.events, (Events{"OnHTTPError 404", "OnAnyError"}));
  EXPECT_EQ(f.log.body, Pattern(0, 120));
}

TEST(WinHTTPTest, ABodyShorterThanAnnouncedIsAConnectionLoss) {
  Fixture f;
  f.Fetch(Url("/lie?len=1000&send=600"));
  EXPECT_EQ(f.log.events, (Events{"OnConnLost 1000 600", "OnAnyError"}));
  EXPECT_EQ(f.log.body, Pattern(0, 600));
}

TEST(WinHTTPTest, UnreachableHostsAndUnusableURLs) {
  Fixture f;
  f.Fetch("http://127.0.0.1:" + std::to_string(test::ClosedPort()) + "/x");
  EXPECT_EQ(f.log.events, (Events{"OnHostUnreachable", "OnAnyError"}));
  EXPECT_EQ(f.http.StatusCode(), -1);

  Fixture empty;
  empty.Fetch("");
  EXPECT_EQ(empty.log.events, (Events{"OnHostUnreachable", "OnAnyError"}));

  Fixture other_scheme;
  other_scheme.Fetch("ftp://127.0.0.1/x");
  EXPECT_EQ(other_scheme.log.events, (Events{"OnHostUnreachable", "OnAnyError"}));

  Fixture offline;
  offline.http.WorkOffline = true;
  offline.Fetch(Url("/data?size=10"));
  EXPECT_EQ(offline.log.events, (Events{"OnHostUnreachable", "OnAnyError"}));
}

TEST(WinHTTPTest, HostileAnswersEndCleanly) {
  for (const char* kind : {"garbage", "hugeheader"}) {
    Fixture f;
    f.Fetch(Url(std::string("/hostile?kind=") + kind));
    ASSERT_EQ(f.log.events.size(), 2u) << kind;
    EXPECT_EQ(f.log.events.back(), "OnAnyError") << kind;
    EXPECT_NE(f.log.events.front().rfind("OnDone", 0), 0u) << kind;
  }
  // An absurd announced length is not allocated up front, and the short body is no success.
  Fixture huge;
  huge.Fetch(Url("/hostile?kind=hugelength"));
  EXPECT_EQ(huge.log.events, (Events{"OnConnLost 99999999999999 5", "OnAnyError"}));
  EXPECT_EQ(huge.log.body, "hello");

  // TLS towards a server that speaks plain HTTP fails like an unreachable host.
  Fixture tls;
  tls.Fetch("https://127.0.0.1:" + std::to_string(TestServer::Shared().Port()) + "/data?size=1");
  EXPECT_EQ(tls.log.events, (Events{"OnHostUnreachable", "OnAnyError"}));
}

TEST(WinHTTPTest, AURLWithoutSchemeGetsHttp) {
  Fixture f;
  f.Fetch("127.0.0.1:" + std::to_string(TestServer::Shared().Port()) + "/data?size=10");
  EXPECT_EQ(f.log.events, Events{"OnDone 10"});
}

TEST(WinHTTPTest, FileURLs) {
  test::TempDir dir;
  test::WriteFile(dir / "ten.bin", "0123456789");
  Fixture f;
  f.Fetch("file://" + (dir / "ten.bin").string());
  EXPECT_EQ(f.log.events, Events{"OnDone 10"});
  EXPECT_EQ(f.log.body, "0123456789");

  Fixture missing;
  missing.Fetch("file://" + (dir / "none.bin").string());
  EXPECT_EQ(missing.log.events, (Events{"OnHTTPError 404", "OnAnyError"}));
  EXPECT_EQ(missing.log.body, "");

  Fixture folder;
  folder.Fetch("file://" + dir.path().string());
  EXPECT_EQ(folder.log.events, (Events{"OnHTTPError 404", "OnAnyError"}));

  // An explicit start position skips the first bytes; the file size still counts in full.
  Fixture part;
  part.http.URL = "file://" + (dir / "ten.bin").string();
  ASSERT_TRUE(part.http.ReadRange(4, 0));
  ASSERT_TRUE(WaitIdle(part.http));
  EXPECT_EQ(part.log.body, "456789");

  // Copying a file onto itself would destroy it.
  Fixture self;
  self.http.OutputFileName = (dir / "ten.bin").string();
  self.Fetch("file://" + (dir / "ten.bin").string());
  EXPECT_EQ(self.log.events, (Events{"OnAnyError", "OnOutputFileError"}));
  EXPECT_EQ(test::ReadFile(dir / "ten.bin"), "0123456789");
}

// The server echoes the request: its line, headers and body.
std::string Echo(Fixture& f) {
  f.Fetch(Url("/echo"));
  EXPECT_EQ(f.log.events.size(), 1u);
  return f.log.body;
}

TEST(WinHTTPTest, RequestLineHeadersAndBody) {
  Fixture get;
  get.http.Agent = "[Tallowin]";
  get.http.AcceptTypes = "*/*";
  get.http.Referer = "http://example.org/page";
  get.http.AddHeaders = {"X-One: 1", "X-Two: 2\r\nX-Three: 3"};
  std::string echo = Echo(get);
  EXPECT_EQ(echo.rfind("GET /echo HTTP/1.1\r\n", 0), 0u) << echo;
  EXPECT_NE(echo.find("User-Agent: [Tallowin]\r\n"), std::string::npos) << echo;
  EXPECT_NE(echo.find("Accept: */*\r\n"), std::string::npos);
  EXPECT_NE(echo.find("Referer: http://example.org/page\r\n"), std::string::npos);
  EXPECT_NE(echo.find("X-One: 1\r\nX-Two: 2\r\nX-Three: 3\r\n"), std::string::npos);
  EXPECT_EQ(echo.find("RANGE:"), std::string::npos);

  Fixture post;
  post.http.POSTData = "a=1&b=2";
  echo = Echo(post);
  EXPECT_EQ(echo.rfind("POST /echo HTTP/1.1\r\n", 0), 0u) << echo;
  EXPECT_NE(echo.find("Content-Type: application/x-www-form-urlencoded\r\n"), std::string::npos);
  EXPECT_EQ(echo.substr(echo.size() - 7), "a=1&b=2");

  Fixture forced_get;
  forced_get.http.POSTData = "a=1";
  forced_get.http.RequestMethod = TWinHTTPRequestMethod::rmGET;
  EXPECT_EQ(Echo(forced_get).rfind("GET ", 0), 0u);

  Fixture empty_post;
  empty_post.http.RequestMethod = TWinHTTPRequestMethod::rmPOST;
  EXPECT_EQ(Echo(empty_post).rfind("POST ", 0), 0u);
}

TEST(WinHTTPTest, RangeLines) {
  Fixture open_end;
  open_end.http.Range.StartRange = 100;
  EXPECT_NE(Echo(open_end).find("RANGE: bytes=100-\r\n"), std::string::npos);

  Fixture closed;
  closed.http.Range = {100, 199};
  EXPECT_NE(Echo(closed).find("RANGE: bytes=100-199\r\n"), std::string::npos);

  // An explicit range wins over the property.
  Fixture explicit_range;
  explicit_range.http.Range = {100, 199};
  explicit_range.http.URL = Url("/echo");
  ASSERT_TRUE(explicit_range.http.ReadRange(5, 9));
  ASSERT_TRUE(WaitIdle(explicit_range.http));
  EXPECT_NE(explicit_range.log.body.find("RANGE: bytes=5-9\r\n"), std::string::npos);

  // A 206 for the property's range is a success with the part's bytes.
  Fixture part;
  part.http.Range = {100, 199};
  part.Fetch(Url("/data?size=1000"));
  EXPECT_EQ(part.log.events, Events{"OnDone 100"});
  EXPECT_EQ(part.log.body, Pattern(100, 100));
  EXPECT_EQ(part.http.StatusCode(), 206);
}

TEST(WinHTTPTest, QueryIsSentReEscaped) {
  Fixture f;
  f.Fetch(Url("/echo?v=a%2Cb&w=%25&x=%20"));
  EXPECT_EQ(f.log.body.rfind("GET /echo?v=a,b&w=%25&x=%20 HTTP/1.1", 0), 0u) << f.log.body;
}

TEST(WinHTTPTest, HeaderInfoAndContinueDownload) {
  Fixture f;
  THeaderInfo seen;
  bool on_main = false;
  f.http.OnHeaderInfo = [&](TCustomWinHTTP&, const THeaderInfo& info, bool&) {
    on_main = MainDispatcher().IsMainThread();
    seen = info;
  };
  f.Fetch(Url("/headers"));
  EXPECT_EQ(f.log.events, Events{"OnDone 5"});
  EXPECT_TRUE(on_main);
  EXPECT_EQ(seen.ErrorCode, 200);
  EXPECT_EQ(seen.ContentType, "text/html; charset=utf-8");
  EXPECT_EQ(seen.ContentLanguage, "de");
  EXPECT_EQ(seen.ContentLength, 5);
  EXPECT_EQ(seen.ETag, "\"abc\"");
  EXPECT_NE(seen.Date, 0);  // the server's own clock
  EXPECT_DOUBLE_EQ(seen.LastModified, ParseHTTPDate("Sun, 06 Nov 1994 08:49:37 GMT"));
  EXPECT_DOUBLE_EQ(seen.LastModified, seen.Expires);
  EXPECT_EQ(seen.RawHeadersCRLF.rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
  EXPECT_NE(seen.RawHeadersCRLF.find("ETag: \"abc\"\r\n"), std::string::npos);
  EXPECT_EQ(seen.RawHeadersCRLF.substr(seen.RawHeadersCRLF.size() - 4), "\r\n\r\n");

  Fixture stop;
  stop.http.OnHeaderInfo = [](TCustomWinHTTP&, const THeaderInfo&, bool& go_on) { go_on = false; };
  stop.Fetch(Url("/data?size=100000"));
  EXPECT_EQ(stop.log.events, Events{"OnDoneInterrupted"});
  EXPECT_TRUE(stop.log.progress.empty());
}

TEST(WinHTTPTest, RedirectsAreFollowedAndReported) {
  Fixture f;
  std::vector<std::string> redirects;  // worker thread; read after the transfer
  std::vector<int> notices;
  f.http.OnRedirected = [&](TCustomWinHTTP&, const std::string& url) { redirects.push_back(url); };
  f.http.OnStatus = [&](TCustomWinHTTP&, int code, const std::string&) { notices.push_back(code); };
  f.Fetch(Url("/redirect?to=/data%3Fsize%3D50"));
  EXPECT_EQ(f.log.events, Events{"OnDone 50"});
  EXPECT_EQ(redirects, std::vector<std::string>{Url("/data?size=50")});
  auto position = [&](int code) {
    return std::find(notices.begin(), notices.end(), code) - notices.begin();
  };
  EXPECT_LT(position(20), position(21));
  EXPECT_LT(position(21), position(31));
  EXPECT_LT(position(31), position(41));
  EXPECT_LT(position(41), position(110));
  EXPECT_LT(position(110), position(100));

  Fixture not_followed;
  not_followed.http.InternetOptions.Include(TInternetOption::ioNoAutoRedirect);
  not_followed.Fetch(Url("/redirect?to=/data%3Fsize%3D50"));
  EXPECT_EQ(not_followed.log.events, (Events{"OnHTTPError 302", "OnAnyError"}));
}

TEST(WinHTTPTest, PasswordRequestAndTryAgain) {
  Fixture f;
  std::vector<std::string> realms;
  f.http.OnPasswordRequest = [&](TCustomWinHTTP& sender, const std::string& realm, bool& again) {
    realms.push_back(realm);
    sender.Username = "alice";
    sender.Password = "secret";
    again = realms.size() == 1;
  };
  f.Fetch(Url("/auth?user=alice&pass=secret&size=30"));
  EXPECT_EQ(f.log.events, Events{"OnDone 30"});
  EXPECT_EQ(realms, std::vector<std::string>{"tallowin test"});

  // Credentials in the URL are used from the start.
  Fixture in_url;
  in_url.Fetch("http://alice:secret@127.0.0.1:" + std::to_string(TestServer::Shared().Port()) +
               "/auth?user=alice&pass=secret&size=30");
  EXPECT_EQ(in_url.log.events, Events{"OnDone 30"});

  // Refusing to try again leaves the 401 as the answer.
  Fixture refused;
  refused.http.OnPasswordRequest = [](TCustomWinHTTP&, const std::string&, bool& again) {
    again = false;
  };
  refused.Fetch(Url("/auth?user=alice&pass=secret"));
  EXPECT_EQ(refused.log.events, (Events{"OnHTTPError 401", "OnAnyError"}));
  EXPECT_EQ(refused.log.body, "denied");
}

TEST(WinHTTPTest, ProxiesAndProxyAuthentication) {
  const std::string proxy_port = std::to_string(TestServer::Shared().Port());
  Fixture named;
  named.http.Proxy.AccessType = TWinHTTPAccessType::atUseProxy;
  named.http.Proxy.ProxyServer = "127.0.0.1";
  named.http.Proxy.ProxyPort = TestServer::Shared().Port();
  named.http.Proxy.ProxyBypass = "";
  int requests = 0;
  named.http.OnProxyAuthenticationRequest = [&](TCustomWinHTTP&, std::string& user,
                                                std::string& pass, bool& again) {
    ++requests;
    user = "pu";
    pass = "pp";
    again = true;
  };
  named.Fetch("http://video.example.invalid/echo?proxyauth=1");
  EXPECT_EQ(named.log.events, Events{"OnDone " + std::to_string(named.log.body.size())});
  EXPECT_EQ(requests, 1);
  EXPECT_EQ(named.http.Proxy.ProxyUsername, "pu");
  EXPECT_EQ(named.log.body.rfind("GET http://video.example.invalid/echo?proxyauth=1 ", 0), 0u);

  // atPreconfig takes the environment's proxy.
  setenv("http_proxy", ("http://127.0.0.1:" + proxy_port).c_str(), 1);
  unsetenv("no_proxy");
  unsetenv("NO_PROXY");
  Fixture preconfig;
  preconfig.http.Proxy.AccessType = TWinHTTPAccessType::atPreconfig;
  preconfig.Fetch("http://video.example.invalid/echo");
  unsetenv("http_proxy");
  EXPECT_EQ(preconfig.log.body.rfind("GET http://video.example.invalid/echo ", 0), 0u)
      << preconfig.log.body;

  // Without a handler the 407 is the answer.
  Fixture no_handler;
  no_handler.http.Proxy = named.http.Proxy;
  no_handler.http.Proxy.ProxyUsername.clear();
  no_handler.Fetch("http://video.example.invalid/echo?proxyauth=1");
  EXPECT_EQ(no_handler.log.events, (Events{"OnHTTPError 407", "OnAnyError"}));
}

TEST(WinHTTPTest, TimeLimitsEndStalledTransfers) {
  Fixture before_answer;
  before_answer.http.Timeouts.ReceiveTimeout = 300;
  const auto start = std::chrono::steady_clock::now();
  before_answer.Fetch(Url("/stall?secs=5"));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  EXPECT_EQ(before_answer.log.events, (Events{"OnHostUnreachable", "OnAnyError"}));

  Fixture in_body;
  in_body.http.Timeouts.ReceiveTimeout = 300;
  in_body.Fetch(Url("/stallbody?size=100000&after=1000&secs=5"));
  EXPECT_EQ(in_body.log.events, (Events{"OnConnLost 100000 1000", "OnAnyError"}));
}

TEST(WinHTTPTest, OutputFileGetsTheBodyAndItsAttributes) {
  test::TempDir dir;
  Fixture f;
  f.http.OutputFileName = (dir / "out.bin").string();
  f.Fetch(Url("/data?size=20000"));
  EXPECT_EQ(f.log.events, Events{"OnDone 20000"});
  EXPECT_TRUE(f.log.body_was_null);
  EXPECT_EQ(test::ReadFile(dir / "out.bin"), Pattern(0, 20000));
  EXPECT_FALSE(f.log.progress.empty());

  // A 404 never touches the file.
  Fixture missing;
  missing.http.OutputFileName = (dir / "out.bin").string();
  missing.Fetch(Url("/status?code=404&size=10"));
  EXPECT_EQ(missing.log.events, (Events{"OnHTTPError 404", "OnAnyError"}));
  EXPECT_EQ(test::ReadFile(dir / "out.bin"), Pattern(0, 20000));

  // A lost connection leaves the partial file, marked incomplete, for a resume.
  Fixture lost;
  lost.http.OutputFileName = (dir / "lost.bin").string();
  lost.Fetch(Url("/lie?len=1000&send=600"));
  EXPECT_EQ(lost.log.events, (Events{"OnConnLost 1000 600", "OnAnyError"}));
  EXPECT_EQ(test::ReadFile(dir / "lost.bin"), Pattern(0, 600));
}

TEST(WinHTTPTest, AnOutputFileThatCannotBeCreated) {
  test::TempDir dir;
  for (const char* query : {"/data?size=100", "/data?size=100&nolen=1"}) {
    Fixture f;
    f.http.OutputFileName = (dir / "no-such-folder" / "out.bin").string();
    f.Fetch(Url(query));
    // Also without a Content-Length: the body never silently goes to memory instead.
    EXPECT_EQ(f.log.events, (Events{"OnAnyError", "OnOutputFileError"})) << query;
  }
}

TEST(WinHTTPTest, MemoryBodyIsPreSizedToTheAnnouncedLength) {
  Fixture f;
  std::int64_t capacity = 0;
  f.http.OnProgress = [&](TCustomWinHTTP&, const std::string&, const TWinHTTPProgress&,
                          TStream* stream) {
    if (capacity == 0) capacity = static_cast<TMemoryStream*>(stream)->Capacity();
  };
  f.Fetch(Url("/data?size=300000"));
  EXPECT_EQ(capacity, 300000);
}

}  // namespace
}  // namespace tallowin::net
