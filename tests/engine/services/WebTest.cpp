/*
 * Checks web requests and the opening of addresses against a real HTTP server on the loopback
 * interface and a shell script in place of the browser. LocalServer answers on its own thread,
 * while the callbacks made by Into fill Result objects on the test's thread when a frame runs. A
 * request test therefore starts its requests, runs frames with Drain or Frames and then reads the
 * results. Tests that expect nothing to happen wait a moment first, so that an unwanted request or
 * launch would have time to show.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <sstream>
#include <thread>

#include "ServicesFixture.h"
#include "engine/services/ExternalUrl.h"

using namespace engine;

namespace {

// A tiny HTTP server on 127.0.0.1 in a test thread:
//   /ok -> 200 "hello"   /missing -> 404   /silent -> never answers   anything else -> 500
class LocalServer {
 public:
  LocalServer() {
    _fd = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(_fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port, which getsockname reads back below, so parallel
    // test runs do not collide.
    a.sin_port = 0;
    ::bind(_fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(_fd, 8);
    socklen_t len = sizeof a;
    ::getsockname(_fd, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
    // Started last, when the socket is already listening and port is set; a client that connects
    // before the first accept waits in the backlog.
    _thread = std::thread([this] { Run(); });
  }
  ~LocalServer() {
    // The order matters: the thread uses _fd and _held until it is joined, so neither may be
    // closed earlier.
    _stop = true;
    _thread.join();
    for (int c : _held) ::close(c);
    ::close(_fd);
  }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }
  int port = 0;
  // Atomic because the server thread counts while the test thread reads.
  std::atomic<int> requests{0};

 private:
  // Serves one connection at a time. The reply is sent with MSG_NOSIGNAL, so a client that has
  // already hung up causes an error from send and not a SIGPIPE that would end the test process.
  void Run() {
    while (!_stop) {
      pollfd p{_fd, POLLIN, 0};
      // Waits at most 20 ms, so that _stop is looked at again soon even when nobody connects.
      if (::poll(&p, 1, 20) <= 0) continue;
      int c = ::accept(_fd, nullptr, nullptr);
      if (c < 0) continue;
      std::string req;
      char buf[1024];
      // The request may arrive in pieces; the empty line that ends the headers also ends a GET,
      // which has no body here.
      while (req.find("\r\n\r\n") == std::string::npos) {
        ssize_t n = ::recv(c, buf, sizeof buf, 0);
        if (n <= 0) break;
        req.append(buf, static_cast<size_t>(n));
      }
      ++requests;
      // Skips the four characters of "GET " and reads up to the next space: in "GET /ok HTTP/1.1"
      // that space is at 7, so three characters, "/ok", are taken.
      std::string path = req.substr(4, req.find(' ', 4) - 4);
      if (path == "/silent") {
        _held.push_back(c);  // keeps the connection open, says nothing
        continue;
      }
      std::string body = path == "/ok" ? "hello" : "";
      std::string status = path == "/ok" ? "200 OK" : path == "/missing" ? "404 Not Found" : "500 Oops";
      std::string resp = "HTTP/1.1 " + status + "\r\nContent-Length: " + std::to_string(body.size()) +
                         "\r\nConnection: close\r\n\r\n" + body;
      ::send(c, resp.data(), resp.size(), MSG_NOSIGNAL);
      ::close(c);
    }
  }
  int _fd = -1;
  std::atomic<bool> _stop{false};
  std::thread _thread;
  std::vector<int> _held;
};

// What one callback delivered. The status starts at -1 so that a callback that never ran differs
// from one that reported 0, the status of a request that got no HTTP answer.
struct Result {
  bool called = false;
  bool ok = false;
  int status = -1;
  std::string body;
  std::thread::id thread;
};

}  // namespace

class WebTest : public ServicesTest {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    WebRequest::SetSettings({});  // the real path, whatever the environment says
  }
  // The callback keeps a reference to r, so r has to stay alive until the request is delivered or
  // cancelled.
  WebRequest::Callback Into(Result& r) {
    return [&r](bool ok, int status, const std::string& body) {
      r.called = true;
      r.ok = ok;
      r.status = status;
      r.body = body;
      r.thread = std::this_thread::get_id();
    };
  }
  // Frames until nothing is pending, with a wall-clock guard.
  void Drain() {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // When the guard runs out this just returns; the caller's checks on called then fail, and the
    // test does not hang.
    while (WebRequest::pendingCount() > 0 && std::chrono::steady_clock::now() < until) {
      Frames(1, 1.0 / 60);
      // The transfers run in real time, so the loop gives them some instead of spinning through
      // frames.
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
};

TEST_F(WebTest, RealRequestsAgainstALocalServer) {
  LocalServer server;
  Result ok, missing, silent, refused;
  WebRequest::Get(server.Url("/ok"), 5, Into(ok));
  WebRequest::Get(server.Url("/missing"), 5, Into(missing));
  // The timeout is short because this request can end in no other way, yet longer than the 100 ms
  // pause below, so it is still running when the pending count is checked.
  WebRequest::Get(server.Url("/silent"), 0.3f, Into(silent));
  // A port nobody listens on: the server's own port after a bind elsewhere is not free, so take
  // a fresh socket's port and close it.
  int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(s);
  WebRequest::Get("http://127.0.0.1:" + std::to_string(ntohs(a.sin_port)) + "/", 5, Into(refused));
  // Time enough for the quick answers to come in, which makes the next check meaningful: a
  // finished transfer still waits for a frame and still counts as pending.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(ok.called);  // only ever delivered by the frame loop
  EXPECT_EQ(WebRequest::pendingCount(), 4);
  Drain();
  ASSERT_TRUE(ok.called && missing.called && silent.called && refused.called);
  EXPECT_TRUE(ok.ok);
  EXPECT_EQ(ok.status, 200);
  EXPECT_EQ(ok.body, "hello");
  EXPECT_EQ(ok.thread, std::this_thread::get_id());
  // An HTTP error is a failure that keeps its status, while the timeout and the refused connection
  // below have none and report 0.
  EXPECT_FALSE(missing.ok);
  EXPECT_EQ(missing.status, 404);
  EXPECT_FALSE(silent.ok);  // timed out
  EXPECT_EQ(silent.status, 0);
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.status, 0);
}

TEST_F(WebTest, OtherSchemesAndMalformedAddressesFailWithoutARequest) {
  LocalServer server;
  const std::string port = std::to_string(server.port);
  // Several of these point at the running server, so a request that slipped through would show up
  // in its counter.
  const std::string bad[] = {"file:///etc/passwd",
                             "ftp://127.0.0.1:" + port + "/",
                             "gopher://127.0.0.1:" + port,
                             "127.0.0.1:" + port + "/ok",
                             "http://127.0.0.1:" + port + "/ok x",
                             "javascript:alert(1)",
                             ""};
  std::vector<Result> results(std::size(bad));
  for (size_t i = 0; i < std::size(bad); ++i) WebRequest::Get(bad[i], 5, Into(results[i]));
  // Even an address refused at once is reported by the next frame and not from inside Get, so
  // callers see one order of events for success and failure.
  for (auto& r : results) EXPECT_FALSE(r.called);
  Frames(1);
  for (size_t i = 0; i < std::size(bad); ++i) {
    EXPECT_TRUE(results[i].called) << bad[i];
    EXPECT_FALSE(results[i].ok) << bad[i];
    EXPECT_EQ(results[i].status, 0) << bad[i];
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(server.requests.load(), 0);
}

TEST_F(WebTest, ForcedModesAnswerWithoutNetwork) {
  Result off, on, fromFile;
  // The settings are, in order, mode, delay in seconds, status and body. They are switched to
  // Online while the first request is pending, and that request must still fail after its own
  // delay: a request keeps the mode it was started with.
  WebRequest::SetSettings({WebRequest::Mode::Offline, 0.5f, 200, ""});
  WebRequest::Get("https://example.com/", 5, Into(off));
  WebRequest::SetSettings({WebRequest::Mode::Online, 0, 204, "pong"});
  WebRequest::Get("https://example.com/", 5, Into(on));
  Frames(1);
  EXPECT_TRUE(on.called && on.ok);
  EXPECT_EQ(on.status, 204);
  EXPECT_EQ(on.body, "pong");
  EXPECT_FALSE(off.called);  // its latency is on the frame clock
  // Together with the frame of 0.1 above this makes 0.6 seconds, past the delay of 0.5.
  Seconds(0.5);
  EXPECT_TRUE(off.called);
  EXPECT_FALSE(off.ok);
  EXPECT_EQ(off.status, 0);

  // net.json, and the environment switch above it.
  WebRequest::Reset();
  Write("net.json", R"({"mode": "online", "status": 200, "body": "file"})");
  WebRequest::Get("https://example.com/", 5, Into(fromFile));
  Frames(1);
  EXPECT_TRUE(fromFile.ok);
  EXPECT_EQ(fromFile.body, "file");
  Result forced;
  ::setenv("FB_NET_OFFLINE", "1", 1);
  // The variable is set around Get alone and gone before the frame runs, so it has to be read when
  // the request starts. It wins over net.json, which still says online.
  WebRequest::Get("https://example.com/", 5, Into(forced));
  ::unsetenv("FB_NET_OFFLINE");
  Frames(1);
  EXPECT_TRUE(forced.called);
  EXPECT_FALSE(forced.ok);
}

TEST_F(WebTest, ResetCancelsRunningRequestsWithoutCallingThem) {
  LocalServer server;
  Result r;
  WebRequest::Get(server.Url("/silent"), 60, Into(r));
  // Lets the connection be made, so that Reset meets a transfer in progress and not one yet to
  // start.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  auto start = std::chrono::steady_clock::now();
  WebRequest::Reset();
  // Gives a completion that was wrongly left queued the chance to arrive.
  Frames(3);
  EXPECT_FALSE(r.called);
  EXPECT_EQ(WebRequest::pendingCount(), 0);
  // The transfer was cut, not waited out (a minute).
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

// A plain TEST, since IsWebAddress is called here without any engine or service set up.
TEST(WebAddress, OnlyPlainHttpAndHttpsAddresses) {
  // Semicolons, dollar signs and brackets count as valid, as does a scheme in capitals; the opener
  // gets the address as a single argument, so they have no special effect there.
  const char* good[] = {"https://example.com/", "http://example.com", "HTTPS://Example.com/a?b=1&c=2#frag",
                        "http://127.0.0.1:8080/p%20q", "https://example.com/a;b=$(id)"};
  const char* bad[] = {"",
                       "file:///etc/passwd",
                       "ftp://example.com/",
                       "javascript:alert(1)",
                       "data:text/html,hi",
                       "https://",
                       "https:///path",
                       "https://?q",
                       "example.com",
                       " https://example.com",
                       "-https://example.com",
                       "https://example.com/ b",
                       "https://example.com/\nb",
                       "https://example.com/\r\nX: y",
                       "https://example.com/\tb",
                       "https://example.com/\"; rm -rf ~",
                       "https://example.com/'x'",
                       "https://example.com/`id`",
                       "https://example.com/<script>",
                       "https://example.com\\evil",
                       "https://example.com/%zz",
                       "https://example.com/%2",
                       "https://exa mple.com/",
                       "https://example.com/\xc3\xa9",
                       "mailto:a@example.com"};
  for (const char* u : good) EXPECT_TRUE(IsWebAddress(u)) << u;
  for (const char* u : bad) EXPECT_FALSE(IsWebAddress(u)) << u;
  // The explicit length of 22 takes in the NUL and the x after the 20 visible characters; as a C
  // string the text would end at the NUL and be a valid address.
  EXPECT_FALSE(IsWebAddress(std::string_view("https://example.com/\0x", 22)));
  // Each character is allowed, so only the length of 3020 can be the reason for refusal.
  EXPECT_FALSE(IsWebAddress("https://example.com/" + std::string(3000, 'a')));
}

TEST_F(ServicesTest, OpenUrlPassesTheAddressAsOneArgumentAndRefusesTheRest) {
  // A recorder in place of the browser opener: writes its argument count and arguments.
  auto record = dir / "args.txt";
  auto opener = dir / "opener.sh";
  {
    std::ofstream o(opener);
    // Written under another name and then moved into place, so the loop waiting for args.txt never
    // reads half a record.
    o << "#!/bin/sh\n{ echo \"$#\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > '" << record.string()
      << ".tmp' && mv '" << record.string() << ".tmp' '" << record.string() << "'\n";
  }
  std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
  SetUrlOpener(opener.string());

  // Headless: logged only.
  EXPECT_TRUE(OpenURL("https://example.com/store"));
  EXPECT_FALSE(OpenURL("file:///etc/passwd"));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(std::filesystem::exists(record));

  // Same directory, but no longer headless, so from here on an accepted address starts the opener.
  Services::Configure(dir, false);
  // If a shell parsed this text, the quote would end the address and touch would create pwned,
  // which is checked for at the end.
  EXPECT_FALSE(OpenURL("https://example.com/\"; touch " + (dir / "pwned").string() + " #"));
  EXPECT_FALSE(OpenURL("javascript:alert(1)"));
  // Valid as an address, yet full of characters a shell would act on. The recorder must see one
  // argument, unchanged, with %20 still encoded.
  const std::string url = "https://example.com/a?b=1&c=2;d=$(touch%20x)";
  ASSERT_TRUE(OpenURL(url));
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!std::filesystem::exists(record) && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(std::filesystem::exists(record)) << "the opener never ran";
  std::ifstream in(record);
  std::stringstream ss;
  ss << in.rdbuf();
  EXPECT_EQ(ss.str(), "1\n" + url + "\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "pwned"));
  EXPECT_FALSE(std::filesystem::exists("x"));
  // The opener is shared by the whole process, so it is set back for the tests that follow.
  SetUrlOpener("xdg-open");
}
