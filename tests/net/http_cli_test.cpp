/*
 * Tests THttpCli against ScriptedHttpServer, whose routes send scripted answers with pauses,
 * resets or hangs and keep the text of every request, so a test can check both what the client
 * sent and what it made of the answer. fetch runs one asynchronous request under a ClientRecorder,
 * waits for OnRequestDone and returns the outcome, the body and the line of events. The cases
 * cover exact request texts, header parsing and document names, answers split at every byte,
 * redirects and their limits, host name checks, network failures, aborts in every state, the
 * synchronous Get, and clients on their own loop or freed from inside their own handler.
 */
#include "net/http_cli.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <sstream>

#include "platform/winsock.h"
#include "tests/net/client_recorder.h"
#include "tests/net/peers.h"

namespace wendrel::net {
namespace {

using namespace testpeers;

// The type is sent in mixed case; the expected outcomes show it in lower case, with a 16-byte
// body.
constexpr const char* kHello = "HTTP/1.0 200 OK\r\nContent-Type: Text/XML\r\n\r\n<rss>hello</rss>";

struct Fetched {
  std::string outcome;
  std::string body;
  std::string events;
};

// Each block passed to OnDocData must be followed by a NUL; the recorder notes any block that
// isn't, and fetch then fails the test.
Fetched fetch(THttpCli& cli, const std::string& url, THttpRequest rq = httpGET) {
  ClientRecorder rec(cli);
  cli.URL = url;
  cli.DoRequestAsync(rq);
  EXPECT_TRUE(rec.WaitDone()) << "no OnRequestDone for " << url;
  EXPECT_TRUE(rec.blocksNulTerminated) << url;
  return {rec.Outcome(), rec.body, rec.events};
}

class HttpCliTest : public ::testing::Test {
 protected:
  ScriptedHttpServer server;
  THttpCli cli;
};

TEST_F(HttpCliTest, GetDeliversTheDocumentWithEventsInOrder) {
  server.Route("/feeds/news.xml", Script({Send(kHello)}));
  const Fetched f = fetch(cli, server.Url("/feeds/news.xml"));
  EXPECT_EQ(f.outcome, "200 [text/xml] 16 bytes, error 0");
  EXPECT_EQ(f.body, "<rss>hello</rss>");
  // The states come in exactly this order, and the header and document events come only after the
  // last of them. Done follows the return to state 0, the ready state checked next.
  EXPECT_EQ(f.events, "state1 state3 state4 state2 state5 state6 headerend docbegin data docend state0 done(1,0) ");
  // DocName is the last segment of the path.
  EXPECT_EQ(cli.DocName(), "news.xml");
  EXPECT_EQ(cli.State(), httpReady);
  ASSERT_EQ(server.Requests().size(), 1u);
  // The whole request text: HTTP/1.0, the fixed Accept and User-Agent fields, and a Host that
  // carries the port, with nothing after the blank line.
  EXPECT_EQ(server.Requests()[0],
            "GET /feeds/news.xml HTTP/1.0\r\n"
            "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*\r\n"
            "User-Agent: Mozilla/3.0 (compatible)\r\n"
            "Host: 127.0.0.1:" +
                std::to_string(server.Port()) + "\r\n\r\n");
}

TEST_F(HttpCliTest, HeaderFieldsFillTheRunTimeState) {
  // The same answer for every path, carrying a cookie, an authentication request and a range
  // field.
  server.Route("*", Script({Send("HTTP/1.0 200 OK\r\nContent-Type: TEXT/HTML\r\nSet-Cookie: a=1; path=/\r\n"
                                 "WWW-Authenticate: Basic realm=\"x\"\r\nAccept-Ranges: bytes\r\n\r\n<p/>")}));
  std::string cookies;
  // OnCookie gets each Set-Cookie value with accept already set to true.
  cli.OnCookie = [&](THttpCli&, const std::string& data, bool& accept) {
    cookies += data;
    EXPECT_TRUE(accept);
  };
  const std::pair<const char*, const char*> names[] = {
      {"/setup.exe", "setup.htm"}, {"/folder/", "document.htm"}, {"/news", "news.htm"}, {"/a.xml?x=1", "a.xml"}};
  for (const auto& [path, docName] : names) {
    fetch(cli, server.Url(path));
    EXPECT_EQ(cli.DocName(), docName) << path;
  }
  // Four fetches give four copies of the cookie with nothing between them, so each call passes the
  // bare value.
  EXPECT_EQ(cookies, "a=1; path=/a=1; path=/a=1; path=/a=1; path=/");
  EXPECT_EQ(cli.ContentType(), "text/html");
  EXPECT_EQ(cli.AcceptRanges(), "bytes");
  EXPECT_EQ(cli.AuthorizationRequest(), std::vector<std::string>{"Basic realm=\"x\""});
  // Four fields plus the status line make 5, so RcvdHeader holds the status line too.
  EXPECT_EQ(cli.RcvdHeader().size(), 5u);

  server.Route("*", Script({Send("HTTP/1.0 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n\r\n<p/>")}));
  fetch(cli, server.Url("/setup.exe"));
  EXPECT_EQ(cli.DocName(), "setup.exe") << "a type with parameters is not exactly text/html";
}

// Every shape of answer, cut into two writes at every offset, gives what the whole answer gives.
TEST_F(HttpCliTest, EveryAnswerShapeAtEverySplitOffsetGivesTheSameResult) {
  // 11 bytes including NULs, a CR LF and a 0xFF byte. The explicit length keeps the string from
  // ending at the first NUL.
  const std::string binary("\0\x01\xff\r\n\0body\0", 11);
  const std::pair<const char*, std::string> shapes[] = {
      {"crlf", "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 5\r\n\r\nhello"},
      {"lf", "HTTP/1.1 200 OK\nContent-Type: text/plain\n\nline1\nline2\n"},
      {"noheader", "<html><body>\r\nno header\n</body></html>\r\n"},
      {"empty", "HTTP/1.0 204 No Content\r\nContent-Length: 0\r\n\r\n"},
      {"binary", "HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream\r\n\r\n" + binary},
  };
  // Each shape is first fetched whole on its own client, and that result is the reference every
  // split must match.
  for (const auto& [name, answer] : shapes) {
    server.Route(std::string("/") + name, Script({Send(answer)}));
    THttpCli reference;
    const Fetched whole = fetch(reference, server.Url(std::string("/") + name));
    // Every split of this shape runs at once, each on its own client.
    std::vector<std::unique_ptr<THttpCli>> clients;
    std::vector<std::unique_ptr<ClientRecorder>> recorders;
    // An answer of n bytes has n-1 splits, from 1 to n-1, each on its own route and client, all
    // running at once.
    for (std::size_t split = 1; split < answer.size(); ++split) {
      const std::string path = "/" + std::string(name) + "/" + std::to_string(split);
      // The 20 ms pause lets the client see the first part before the second part is sent.
      server.Route(path, Script({Send(answer.substr(0, split)), Sleep(20), Send(answer.substr(split))}));
      clients.push_back(std::make_unique<THttpCli>());
      recorders.push_back(std::make_unique<ClientRecorder>(*clients.back()));
      clients.back()->URL = server.Url(path);
      clients.back()->GetASync();
    }
    // Pumps until every recorder has seen at least one OnRequestDone, or until the 30-second bound
    // runs out.
    ASSERT_TRUE(PumpUntil([&] {
      for (const auto& r : recorders)
        if (r->doneCount == 0) return false;
      return true;
    }));
    for (std::size_t i = 0; i < recorders.size(); ++i) {
      // The message says i + 1 because recorder i belongs to the split at offset i + 1.
      EXPECT_EQ(recorders[i]->Outcome(), whole.outcome) << name << " split at " << i + 1;
      EXPECT_EQ(recorders[i]->body, whole.body) << name << " split at " << i + 1;
    }
  }
}

TEST_F(HttpCliTest, AnswersWithoutHeaderKeepTheirLineEnds) {
  // Mixed CR LF and LF line ends, and no status line.
  const std::string page = "<HTML>\r\n<p>one</p>\n<p>two</p>\r\n</HTML>";
  server.Route("/page", Script({Send(page)}));
  const Fetched f = fetch(cli, server.Url("/page"));
  EXPECT_EQ(f.body, page);
  // With no header, the type is taken to be text/html.
  EXPECT_EQ(cli.ContentType(), "text/html");
}

TEST_F(HttpCliTest, HeaderLineLimitIsExactAndOverflowIsAnError) {
  // 8192 bytes, not counting the line end, is the longest header line accepted. One byte more ends
  // the request with error 4, no type and no body, though status 200 was already read.
  for (const auto& [length, expected] :
       {std::pair{8192, "200 [] 2 bytes, error 0"}, std::pair{8193, "200 [] 0 bytes, error 4"}}) {
    // The 8 characters of the field name and blank, plus length - 8 fill characters, make a line
    // of exactly length bytes.
    const std::string line = "X-Long: " + std::string(static_cast<std::size_t>(length) - 8, 'x');
    server.Route("/long", Script({Send("HTTP/1.0 200 OK\r\n" + line + "\r\n\r\nok")}));
    THttpCli client;
    EXPECT_EQ(fetch(client, server.Url("/long")).outcome, expected) << "header line of " << length << " bytes";
  }
}

TEST_F(HttpCliTest, ContentLengthZeroEndsAtOnceAndDoesNotLeakIntoTheNextRequest) {
  // Content-Length 0 must end the request at the header. The stale answer sent 150 ms later on the
  // same connection must never reach the next request.
  server.Route("/empty", Script({Send("HTTP/1.0 200 OK\r\nContent-Length: 0\r\n\r\n"), Sleep(150),
                                 Send("HTTP/1.0 500 Stale\r\n\r\nstale bytes")}));
  // The 300 ms pause keeps the second answer behind the stale bytes of the first connection.
  server.Route("/next", Script({Sleep(300), Send(kHello)}));
  ClientRecorder rec(cli);
  cli.URL = server.Url("/empty");
  cli.GetASync();
  ASSERT_TRUE(rec.WaitDone());
  EXPECT_EQ(rec.Outcome(), "200 [] 0 bytes, error 0");
  cli.URL = server.Url("/next");
  cli.GetASync();
  ASSERT_TRUE(rec.WaitDone());
  EXPECT_EQ(rec.Outcome(), "200 [text/xml] 16 bytes, error 0");
  EXPECT_EQ(rec.body, "<rss>hello</rss>");
  // Nothing of the first connection arrives later.
  PumpUntil([] { return false; }, std::chrono::milliseconds(200));
  // The 200 ms of pumping above has no condition, so any late OnRequestDone would raise the count
  // above 2.
  EXPECT_EQ(rec.doneCount, 2);
}

TEST_F(HttpCliTest, HeadSendsHeadAndEndsWithoutBody) {
  // Content-Length 1234 with no body: HEAD ends at the header yet keeps the announced length.
  server.Route("/doc", Script({Send("HTTP/1.0 200 OK\r\nContent-Length: 1234\r\nContent-Type: text/xml\r\n\r\n")}));
  const Fetched f = fetch(cli, server.Url("/doc"), httpHEAD);
  EXPECT_EQ(f.outcome, "200 [text/xml] 0 bytes, error 0");
  EXPECT_EQ(cli.ContentLength(), 1234);
  // The first 19 characters reach the CR of the request line.
  EXPECT_EQ(server.Requests().at(0).substr(0, 19), "HEAD /doc HTTP/1.0\r");
}

TEST_F(HttpCliTest, PostSendsTheStreamFromItsPositionInBlocks) {
  std::string payload(20000, '\0');
  // Byte i is i*7 cut to a char, so the bytes vary and include zeros.
  for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>(i * 7);
  std::istringstream stream(payload);
  // Reading starts at offset 100, so 19900 bytes are sent, and Content-Length reports the same
  // number.
  stream.seekg(100);
  cli.SendStream = &stream;
  int blocks = 0;
  server.Route("/post", Script({Send("HTTP/1.0 200 OK\r\n\r\nthanks")}));
  ClientRecorder rec(cli);
  cli.OnSendData = [&](THttpCli&, const char*, int len) {
    ++blocks;
    // No block is longer than 8193 bytes, and two such blocks make only 16386, so 19900 bytes need
    // at least three.
    EXPECT_LE(len, 8193);
  };
  cli.URL = server.Url("/post");
  cli.PostASync();
  ASSERT_TRUE(rec.WaitDone());
  EXPECT_EQ(rec.Outcome(), "200 [] 6 bytes, error 0");
  EXPECT_EQ(cli.SentCount(), 19900);
  EXPECT_GE(blocks, 3);
  const std::string request = server.Requests().at(0);
  EXPECT_NE(request.find("Content-Type: application/x-www-form-urlencoded\r\n"), std::string::npos);
  EXPECT_NE(request.find("Content-Length: 19900\r\n"), std::string::npos);
  // Everything after the blank line is the payload from offset 100, byte for byte.
  EXPECT_EQ(request.substr(request.find("\r\n\r\n") + 4), payload.substr(100));
}

TEST_F(HttpCliTest, PostWithoutStreamAndRequestWhileBusyRaise) {
  cli.URL = server.Url("/x");
  try {
    // With no SendStream, PostASync throws EHttpException with code 2.
    cli.PostASync();
    FAIL() << "POST without a stream started";
  } catch (const EHttpException& e) {
    EXPECT_EQ(std::string(e.what()) + " " + std::to_string(e.ErrorCode), "HTTP component has nothing to post 2");
  }
  server.Route("/slow", Script({Sleep(200), Send(kHello)}));
  ClientRecorder rec(cli);
  cli.URL = server.Url("/slow");
  // A second GetASync while the first request still waits throws code 1; the first request goes on
  // and ends normally.
  cli.GetASync();
  try {
    cli.GetASync();
    FAIL() << "second request started while busy";
  } catch (const EHttpException& e) {
    EXPECT_EQ(std::string(e.what()) + " " + std::to_string(e.ErrorCode), "HTTP component is busy 1");
  }
  ASSERT_TRUE(rec.WaitDone());
  EXPECT_EQ(rec.Outcome(), "200 [text/xml] 16 bytes, error 0");
}

TEST_F(HttpCliTest, ControlBytesNeverReachTheRequestText) {
  server.Route("*", Script({Send(kHello)}));
  // The blank, CR and LF in the path go out percent-encoded, so they can't end the request line.
  fetch(cli, server.Url("/a b/c\r\nX-Evil: 1"));
  EXPECT_EQ(server.Requests().at(0).substr(0, 40), "GET /a%20b/c%0D%0AX-Evil:%201 HTTP/1.0\r\n");
  // A CR LF in the agent makes GetASync throw, and the client stays ready.
  cli.Agent = "agent\r\nX-Evil: 1";
  cli.URL = server.Url("/x");
  EXPECT_THROW(cli.GetASync(), EHttpException);
  EXPECT_EQ(cli.State(), httpReady);
}

TEST_F(HttpCliTest, GoldenRequestTexts) {
  using namespace std::chrono;
  server.Route("*", Script({Send(kHello)}));
  const std::string port = std::to_string(server.Port());
  const std::string common =
      "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*\r\nUser-Agent: Mozilla/3.0 (compatible)\r\n";

  // The credentials in the URL become an Authorization field for this request only; Username stays
  // empty afterwards.
  fetch(cli, "http://user:pw@127.0.0.1:" + port + "/secret?x=1");
  EXPECT_EQ(server.Requests().back(), "GET /secret?x=1 HTTP/1.0\r\n" + common + "Host: 127.0.0.1:" + port +
                                          "\r\nAuthorization: Basic dXNlcjpwdw==\r\n\r\n");
  EXPECT_EQ(cli.Username, "") << "credentials of a URL stay with its request";

  cli.SetContentRangeBegin("100");
  cli.SetContentRangeEnd("199");
  cli.ModifiedSince = sys_days{2025y / June / 1} + 6h + 7min + 8s;
  cli.NoCache = true;
  fetch(cli, server.Url("/ranged"));
  EXPECT_EQ(server.Requests().back(), "GET /ranged HTTP/1.0\r\n" + common + "Host: 127.0.0.1:" + port +
                                          "\r\nPragma: no-cache\r\n"
                                          "If-Modified-Since: Sun, 01 Jun 2025 06:07:08 GMT\r\n"
                                          "Range: bytes=100-199\r\n\r\n");
  // The date and the no-cache flag stay set until they are cleared here. The range is not sent
  // again, as the proxy request below shows.
  cli.ModifiedSince = {};
  cli.NoCache = false;

  // Through a proxy the request line carries the whole address, its port included, and so does Host.
  cli.Proxy = "127.0.0.1:" + port;
  cli.ProxyUsername = "proxy";
  cli.ProxyPassword = "secret";
  // Proxy credentials go out as Proxy-Authorization, and the target's port 8080 appears in both
  // the request line and Host.
  fetch(cli, "http://feeds.example.org:8080/news.xml");
  EXPECT_EQ(server.Requests().back(), "GET http://feeds.example.org:8080/news.xml HTTP/1.0\r\n" + common +
                                          "Host: feeds.example.org:8080\r\n"
                                          "Proxy-Authorization: Basic cHJveHk6c2VjcmV0\r\n\r\n");
}

TEST_F(HttpCliTest, RangeOfOneAnswerIsNotSentWithTheNext) {
  server.Route("/part", Script({Send("HTTP/1.0 206 Partial\r\nContent-Range: bytes 0-3/10\r\n\r\nabcd")}));
  server.Route("/next", Script({Send(kHello)}));
  fetch(cli, server.Url("/part"));
  // The Content-Range of the 206 answer is read into the begin and end values.
  EXPECT_EQ(cli.ContentRangeBegin() + "-" + cli.ContentRangeEnd(), "0-3");
  fetch(cli, server.Url("/next"));
  // Those values must not turn into a Range field of the next request.
  EXPECT_EQ(server.Requests().back().find("Range:"), std::string::npos) << server.Requests().back();
}

struct RedirectCase {
  const char* name;
  std::string location;  // "{port}" is the server's port
  // Only redirect statuses are followed; 201 is not one.
  int status;
  const char* expectedPath;  // path of the second request, "" when none follows
};

TEST_F(HttpCliTest, RedirectsAreFollowedOnlyWhereTheyShouldBe) {
  // A relative Location is resolved against /dir/, the directory of /dir/start. An ftp scheme and
  // a 201 status are not followed, so the client keeps the answer's own body, "moved".
  const RedirectCase cases[] = {
      {"absolute path", "/target", 301, "/target"},
      {"relative", "sub/target?q=1", 302, "/dir/sub/target?q=1"},
      {"absolute", "http://127.0.0.1:{port}/abs", 302, "/abs"},
      {"scheme in capitals", "HTTP://127.0.0.1:{port}/caps", 302, "/caps"},
      {"scheme-relative", "//127.0.0.1:{port}/schemeless", 307, "/schemeless"},
      {"scheme without a transport", "ftp://127.0.0.1:{port}/file", 301, ""},
      {"not a redirect status", "/elsewhere", 201, ""},
  };
  for (const auto& c : cases) {
    ScriptedHttpServer s;
    s.Route(
        "/dir/start",
        Script({Send("HTTP/1.0 " + std::to_string(c.status) + " Moved\r\nLocation: " + c.location + "\r\n\r\nmoved")}));
    s.Route("*", Script({Send(kHello)}));
    THttpCli client;
    const Fetched f = fetch(client, s.Url("/dir/start"));
    const auto requests = s.Requests();
    // An empty expectedPath means no second request is made.
    if (*c.expectedPath) {
      ASSERT_EQ(requests.size(), 2u) << c.name;
      EXPECT_EQ(requests[1].substr(0, requests[1].find(" HTTP/")), std::string("GET ") + c.expectedPath) << c.name;
      EXPECT_EQ(f.outcome, "200 [text/xml] 16 bytes, error 0") << c.name;
    } else {
      EXPECT_EQ(requests.size(), 1u) << c.name;
      EXPECT_EQ(client.StatusCode(), c.status) << c.name;
      EXPECT_EQ(f.body, "moved") << c.name;
    }
  }
  // After a redirect that is not followed, the status and the Location stay readable.
  ScriptedHttpServer s;
  s.Route("/dir/start", Script({Send("HTTP/1.0 301 Moved\r\nLocation: ftp://files.example/feed\r\n\r\n")}));
  THttpCli client;
  fetch(client, s.Url("/dir/start"));
  EXPECT_EQ(client.StatusCode(), 301);
  EXPECT_EQ(client.Location(), "ftp://files.example/feed");
}

TEST_F(HttpCliTest, RedirectLoopEndsAfterTwentyWithItsErrorAndPostBecomesGet) {
  // Every path redirects to /again, so the client follows redirects until it reaches its limit.
  server.Route("*", Script({Send("HTTP/1.0 302 Found\r\nLocation: /again\r\n\r\nmoved")}));
  std::istringstream stream("a=1");
  cli.SendStream = &stream;
  const Fetched f = fetch(cli, server.Url("/start"), httpPOST);
  // The first request plus kMaxRedirects followed ones.
  EXPECT_EQ(server.Requests().size(), 1u + THttpCli::kMaxRedirects);
  // The last 302 ends the request with httperrTooManyRedirects and no body; its "moved" body is
  // not delivered.
  EXPECT_EQ(f.outcome, "302 [] 0 bytes, error " + std::to_string(httperrTooManyRedirects));
  EXPECT_EQ(cli.RedirectCount(), THttpCli::kMaxRedirects);
  // The followed requests are GETs, though the first was a POST.
  EXPECT_EQ(server.Requests().back().substr(0, 11), "GET /again ");
  // The request ends right after the last header, with no document events before the return to
  // ready.
  EXPECT_NE(f.events.find("headerend state0 done(1,7)"), std::string::npos) << f.events;
}

TEST_F(HttpCliTest, RedirectThroughAProxyKeepsTheTargetPort) {
  // The routes are keyed by absolute address, because through a proxy the server receives the full
  // address in the request line.
  server.Route("http://feeds.example.org:8080/start", Script({Send("HTTP/1.0 302 Found\r\nLocation: /moved\r\n\r\n")}));
  server.Route("http://feeds.example.org:8080/moved",
               Script({Send("HTTP/1.0 301 Moved\r\nLocation: http://other.example:81/last\r\n\r\n")}));
  server.Route("*", Script({Send(kHello)}));
  cli.Proxy = "127.0.0.1:" + std::to_string(server.Port());
  const Fetched f = fetch(cli, "http://feeds.example.org:8080/start");
  EXPECT_EQ(f.outcome, "200 [text/xml] 16 bytes, error 0");
  std::string lines;
  for (const auto& request : server.Requests()) lines += request.substr(0, request.find("\r\n")) + "\n";
  // A relative Location keeps the original host and port 8080, and an absolute one moves to its
  // own host and port.
  EXPECT_EQ(lines,
            "GET http://feeds.example.org:8080/start HTTP/1.0\n"
            "GET http://feeds.example.org:8080/moved HTTP/1.0\n"
            "GET http://other.example:81/last HTTP/1.0\n");
}

TEST_F(HttpCliTest, RedirectToOtherHostDropsCredentials) {
  // A second server on another loopback address counts as another host.
  ScriptedHttpServer other("127.0.0.2");
  other.Route("*", Script({Send(kHello)}));
  server.Route("/same", Script({Send("HTTP/1.0 302 Found\r\nLocation: /kept\r\n\r\n")}));
  server.Route("/away", Script({Send("HTTP/1.0 302 Found\r\nLocation: " + other.Url("/feed") + "\r\n\r\n")}));
  server.Route("*", Script({Send(kHello)}));
  const std::string authority = "http://user:pw@127.0.0.1:" + std::to_string(server.Port());
  fetch(cli, authority + "/same");
  // A redirect to the same host keeps the credentials from the URL.
  EXPECT_NE(server.Requests().back().find("Authorization: Basic"), std::string::npos) << "same host keeps them";
  // Username and Password set on the client are withheld from the other host as well.
  cli.Username = "prop";
  cli.Password = "erty";
  fetch(cli, authority + "/away");
  ASSERT_EQ(other.Requests().size(), 1u);
  EXPECT_EQ(other.Requests()[0].find("Authorization"), std::string::npos) << other.Requests()[0];
}

// Name servers and the Host field know international names only in their ASCII form.
TEST_F(HttpCliTest, InternationalHostNamesGoOutInTheirAsciiForm) {
  server.Route("*", Script({Send(kHello)}));
  std::mutex namesMutex;
  std::vector<std::string> looked;
  // The installed resolver records each name it is asked for. Only the ASCII form resolves, to
  // loopback, so any other look-up fails.
  platform::WSASetHostResolver([&](const std::string& name, platform::HostEnt& result) {
    std::lock_guard lock(namesMutex);
    looked.push_back(name);
    if (name != "xn--bcher-kva.example") return platform::WSAHOST_NOT_FOUND;
    result.name = name;
    result.addresses.push_back(in_addr{htonl(INADDR_LOOPBACK)});
    return 0;
  });
  const std::string port = std::to_string(server.Port());
  // The name mixes a capital letter with a two-byte UTF-8 letter; TargetHost and Host both show
  // its lower-case ASCII form.
  EXPECT_EQ(fetch(cli,
                  "http://B\xc3\x9c"
                  "cher.example:" +
                      port + "/feed")
                .outcome,
            "200 [text/xml] 16 bytes, error 0");
  EXPECT_EQ(cli.TargetHost(), "xn--bcher-kva.example");
  ASSERT_EQ(server.Requests().size(), 1u);
  EXPECT_NE(server.Requests()[0].find("\r\nHost: xn--bcher-kva.example:" + port + "\r\n"), std::string::npos)
      << server.Requests()[0];

  // Through a proxy the name is the proxy's to look up: it travels in the request line and in Host.
  THttpCli proxied;
  proxied.Proxy = "127.0.0.1:" + port;
  // Through the proxy the client does no look-up of its own, which the final check of looked
  // confirms.
  fetch(proxied,
        "http://b\xc3\xbc"
        "cher.example:8080/news");
  ASSERT_EQ(server.Requests().size(), 2u);
  const std::string viaProxy = server.Requests()[1];
  EXPECT_EQ(viaProxy.substr(0, viaProxy.find("\r\n")), "GET http://xn--bcher-kva.example:8080/news HTTP/1.0");
  EXPECT_NE(viaProxy.find("\r\nHost: xn--bcher-kva.example:8080\r\n"), std::string::npos) << viaProxy;

  // A name without ASCII form ends the request before any look-up, saying why.
  THttpCli broken;
  // A lone 0xFF byte is not valid UTF-8, so the name has no ASCII form. The request ends with
  // httperrHostName and the reason below, before any look-up.
  EXPECT_EQ(fetch(broken, "http://a\xff.example/feed").outcome,
            "404 [] 0 bytes, error " + std::to_string(httperrHostName));
  EXPECT_EQ(broken.ReasonPhrase(), "Host name 'a\xff.example' has no ASCII form: string encoding error");
  platform::WSASetHostResolver(nullptr);
  // Locked because the resolver may run on another thread.
  std::lock_guard lock(namesMutex);
  EXPECT_EQ(looked, std::vector<std::string>{"xn--bcher-kva.example"});
}

// A host whose ASCII form holds a delimiter, or a port that is no number, would carry the rest of the
// address into the Host field, the request line or CONNECT: the request ends before any look-up, directly
// and through a proxy alike, naming the host.
TEST_F(HttpCliTest, HostsAndPortsThatHoldDelimitersNeverGoOut) {
  server.Route("*", Script({Send(kHello)}));
  std::mutex namesMutex;
  std::vector<std::string> looked;
  platform::WSASetHostResolver([&](const std::string& name, platform::HostEnt&) {
    std::lock_guard lock(namesMutex);
    looked.push_back(name);
    return platform::WSAHOST_NOT_FOUND;
  });
  const std::string port = std::to_string(server.Port());
  const std::string proxy = "127.0.0.1:" + port;
  // The shared end of the reason text for every host that holds a delimiter.
  const std::string only = ": a host name holds only letters, digits, hyphens, underscores and dots";
  struct Case {
    const char* name;
    std::string proxy;
    std::string url;
    std::string reason;
  };
  // Each host only turns into an ASCII delimiter after conversion, and the reason quotes both
  // forms. The port is read up to the slash, so a blank inside it, or digits that are not ASCII,
  // make it no number.
  const Case cases[] = {
      {"fullwidth colon", "", "http://127.0.0.1：" + port + "/feed",
       "Host name '127.0.0.1：" + port + "' holds ':' in its ASCII form '127.0.0.1:" + port + "'" + only},
      {"port read up to a blank", "", "http://127.0.0.1:" + port + " evil.example/feed",
       "Port '" + port + " evil.example' of host '127.0.0.1' is not a number"},
      {"fullwidth commercial at, through a proxy", proxy, "http://evil.example＠good.example/feed",
       "Host name 'evil.example＠good.example' holds '@' in its ASCII form 'evil.example@good.example'" + only},
      {"fullwidth solidus, through a proxy's tunnel", proxy, "https://a／b/feed",
       "Host name 'a／b' holds '/' in its ASCII form 'a/b'" + only},
      {"ideographic space, through a proxy", proxy, "http://feeds　example/feed",
       "Host name 'feeds　example' holds ' ' in its ASCII form 'feeds example'" + only},
      {"fullwidth digits of a port, through a proxy", proxy, "http://feeds.example:８０/feed",
       "Port '８０' of host 'feeds.example' is not a number"},
  };
  for (const Case& c : cases) {
    THttpCli client;
    // An empty Proxy means a direct request; through the proxy the same checks apply before the
    // proxy is contacted.
    client.Proxy = c.proxy;
    EXPECT_EQ(fetch(client, c.url).outcome, "404 [] 0 bytes, error " + std::to_string(httperrHostName)) << c.name;
    EXPECT_EQ(client.ReasonPhrase(), c.reason) << c.name;
  }
  platform::WSASetHostResolver(nullptr);
  // The scripted server is also the proxy, so finding no requests at all proves the checks came
  // first.
  EXPECT_TRUE(server.Requests().empty()) << server.Requests().front();
  std::lock_guard lock(namesMutex);
  EXPECT_TRUE(looked.empty()) << looked.front();
}

TEST_F(HttpCliTest, NetworkFailuresEndTheRequestWithTheirError) {
  // A loopback port with nothing listening gives a refused connection, reported as 404 with the
  // reason text.
  const int closedPort = FreeLoopbackPort();
  fetch(cli, "http://127.0.0.1:" + std::to_string(closedPort) + "/");
  EXPECT_EQ(std::to_string(cli.StatusCode()) + " " + cli.ReasonPhrase(), "404 Connection refused (Error #10061)");

  // The .invalid domain never resolves, so the look-up fails.
  const Fetched dns = fetch(cli, "http://no-such-host.invalid/feed");
  EXPECT_EQ(dns.outcome, "404 [] 0 bytes, error 11001");
  EXPECT_EQ(cli.ReasonPhrase(), "can't resolve hostname to IP address");

  // A reset after part of the body keeps the 7 bytes already read and reports the reset's error.
  server.Route("/reset", Script({Send("HTTP/1.0 200 OK\r\n\r\npartial"), Sleep(50), Reset()}));
  const Fetched reset = fetch(cli, server.Url("/reset"));
  EXPECT_EQ(reset.outcome, "200 [] 7 bytes, error 10054");

  // A connection closed in the middle of the header ends without error, with status 200 and no
  // type or body.
  server.Route("/half", Script({Send("HTTP/1.0 200 OK\r\nContent-Type: text/x")}));
  const Fetched half = fetch(cli, server.Url("/half"));
  EXPECT_EQ(half.outcome, "200 [] 0 bytes, error 0");
}

TEST_F(HttpCliTest, ErrorStatusBodyIsCutAfterWhatCameWithTheHeader) {
  // The rest comes long after, so that a loaded machine never reads it with the header.
  server.Route("/missing", Script({Send("HTTP/1.0 404 Not Found\r\n\r\nfirst"), Sleep(2000), Send("second")}));
  const Fetched f = fetch(cli, server.Url("/missing"));
  // Under an error status only the 5 body bytes that came with the header count; the rest is never
  // read.
  EXPECT_EQ(f.outcome, "404 [] 5 bytes, error 0");
}

// Abort in every state, then at once a new request on the same client: only the new one counts.
TEST_F(HttpCliTest, AbortInEveryStateThenANewRequest) {
  server.Route("/hang", Script({Send("HTTP/1.0 200 OK\r\n\r\nsome body"), Hang()}));
  server.Route("/good", Script({Send(kHello)}));
  // A slow name look-up keeps the client in its look-up state for a while.
  platform::WSASetHostResolver([](const std::string& name, platform::HostEnt& result) {
    if (name != "slow.test") return platform::WSAHOST_NOT_FOUND;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    result.name = name;
    result.addresses.push_back(in_addr{htonl(INADDR_LOOPBACK)});
    return 0;
  });
  const std::string hangUrl = server.Url("/hang");
  const std::string slowUrl = "http://slow.test:" + std::to_string(server.Port()) + "/hang";
  // Each state is paired with a URL that reaches it. The slow resolver is needed to catch the
  // look-up state.
  const std::pair<THttpState, std::string> cases[] = {
      {httpDnsLookup, slowUrl},     {httpDnsLookupDone, hangUrl}, {httpConnected, hangUrl},
      {httpWaitingHeader, hangUrl}, {httpWaitingBody, hangUrl},
  };
  for (const auto& [state, url] : cases) {
    const THttpState abortState = state;  // clang 14 cannot capture a structured binding in a lambda
    THttpCli client;
    ClientRecorder rec(client);
    bool aborted = false;
    int doneErrorOfFirst = -1;
    // Aborts only once, the first time the chosen state is reached, and starts /good at once from
    // inside the handler.
    client.OnStateChange = [&](THttpCli& c) {
      rec.events += "state" + std::to_string(c.State()) + " ";
      if (c.State() != abortState || aborted) return;
      aborted = true;
      c.Abort();
      // 0 means the client was ready at the moment Abort returned.
      doneErrorOfFirst = c.State() == httpReady ? 0 : -1;
      c.URL = server.Url("/good");
      c.GetASync();
    };
    client.URL = url;
    client.GetASync();
    // Only the new request may report done; the count after a further 50 ms of pumping checks that
    // the aborted one stays silent.
    ASSERT_TRUE(rec.WaitDone()) << "abort in state " << abortState;
    EXPECT_TRUE(aborted) << "state " << abortState << " never reached";
    EXPECT_EQ(doneErrorOfFirst, 0) << "not ready right after Abort in state " << abortState;
    EXPECT_EQ(rec.Outcome(), "200 [text/xml] 16 bytes, error 0") << "abort in state " << abortState;
    EXPECT_EQ(rec.body, "<rss>hello</rss>") << "abort in state " << abortState;
    PumpUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_EQ(rec.doneCount, 1) << "abort in state " << abortState << ": " << rec.events;
  }
  platform::WSASetHostResolver(nullptr);
}

// A request that has ended but whose ready message is still queued: Abort makes the client ready at
// once, keeps the outcome, and a new request can start.
TEST_F(HttpCliTest, AbortBetweenTheEndAndReadyThenANewRequest) {
  server.Route("/first", Script({Send("HTTP/1.0 200 OK\r\n\r\nfirst")}));
  server.Route("/second", Script({Send(kHello)}));
  auto& loop = platform::MessageLoop::current();
  ClientRecorder rec(cli);
  std::string seen;
  // The helper's message is handled after OnDocEnd but before the client's own ready message, so
  // Abort lands between the end of the request and ready.
  const platform::WindowId helper = loop.createWindow([&](unsigned, std::uintptr_t, std::intptr_t) {
    cli.Abort();
    seen = std::to_string(cli.State()) + " " + std::to_string(cli.StatusCode()) + " " + rec.body;
    cli.URL = server.Url("/second");
    cli.GetASync();
  });
  // Posted before the client posts its own ready message, for the first request only.
  cli.OnDocEnd = [&](THttpCli&) {
    if (seen.empty()) loop.postMessage(helper, platform::WM_USER);
  };
  cli.URL = server.Url("/first");
  cli.GetASync();
  ASSERT_TRUE(rec.WaitDone());
  loop.destroyWindow(helper);
  EXPECT_EQ(seen, "0 200 first");
  // The recorder never clears its body, so it holds both answers: 5 + 16 = 21 bytes, with a single
  // done.
  EXPECT_EQ(rec.Outcome(), "200 [text/xml] 21 bytes, error 0");
  EXPECT_EQ(rec.body, "first<rss>hello</rss>");
  EXPECT_EQ(rec.doneCount, 1);
}

TEST_F(HttpCliTest, AbortReportsAbortedRequest) {
  server.Route("/hang", Script({Send("HTTP/1.0 200 OK\r\n\r\nsome body"), Hang()}));
  ClientRecorder rec(cli);
  // Keeps the recorder's handler and aborts after the first block, from inside OnDocData.
  auto onData = cli.OnDocData;
  cli.OnDocData = [&](THttpCli& c, const char* data, int len) {
    onData(c, data, len);
    c.Abort();
  };
  cli.URL = server.Url("/hang");
  cli.GetASync();
  ASSERT_TRUE(rec.WaitDone());
  // Abort ends the request as 404 with error 3 but keeps the 9 body bytes already delivered; state
  // 7 and docend come before ready and done.
  EXPECT_EQ(rec.Outcome(), "404 [] 9 bytes, error 3");
  EXPECT_EQ(cli.ReasonPhrase(), "Connection aborted on request");
  EXPECT_NE(rec.events.find("state7 docend state0 done(1,3)"), std::string::npos) << rec.events;
}

TEST_F(HttpCliTest, SynchronousGetEndedByTimerAbort) {
  server.Route("/hang", Script({Hang()}));
  auto& loop = platform::MessageLoop::current();
  // A timer message 100 ms later calls Abort while Get blocks, which only works because Get pumps
  // the thread's loop.
  const platform::WindowId timer = loop.createWindow([&](unsigned msg, std::uintptr_t, std::intptr_t) {
    if (msg == platform::WM_TIMER) cli.Abort();
  });
  loop.setTimer(timer, 1, std::chrono::milliseconds(100));
  ClientRecorder rec(cli);
  cli.URL = server.Url("/hang");
  cli.Get();
  loop.destroyWindow(timer);
  // Get returns only after OnRequestDone has run.
  EXPECT_EQ(rec.doneCount, 1) << "Get returned before OnRequestDone";
  EXPECT_EQ(rec.Outcome(), "404 [] 0 bytes, error 3");
}

TEST_F(HttpCliTest, OtherClientsProgressDuringSynchronousGet) {
  // Slow enough that the other request ends first on a loaded machine.
  server.Route("/slow", Script({Sleep(2000), Send(kHello)}));
  server.Route("/fast", Script({Send(kHello)}));
  THttpCli other;
  ClientRecorder otherRec(other);
  other.URL = server.Url("/fast");
  // Started before the synchronous Get, so it can only finish while Get is pumping.
  other.GetASync();
  ClientRecorder rec(cli);
  cli.URL = server.Url("/slow");
  cli.Get();
  EXPECT_EQ(rec.Outcome(), "200 [text/xml] 16 bytes, error 0");
  EXPECT_EQ(otherRec.doneCount, 1) << "the other client stood still during Get";
}

TEST_F(HttpCliTest, ClientFreedInsideItsOwnRequestDone) {
  server.Route("*", Script({Send(kHello)}));
  auto client = std::make_unique<THttpCli>();
  bool freed = false;
  // The handler lives in the client: nothing of it may be touched after the reset.
  client->OnRequestDone = [&](THttpCli&, THttpRequest, int) {
    freed = true;
    client.reset();
  };
  client->URL = server.Url("/x");
  client->GetASync();
  ASSERT_TRUE(PumpUntil([&] { return freed; }));
  // Pumps on, so anything the client still did after its handler would run against the freed
  // object.
  PumpUntil([] { return false; }, std::chrono::milliseconds(50));

  auto sync = std::make_unique<THttpCli>();
  // The same for the synchronous Get. raw is kept because sync is null by the time Get returns.
  sync->OnRequestDone = [&](THttpCli&, THttpRequest, int) { sync.reset(); };
  sync->URL = server.Url("/y");
  THttpCli* raw = sync.get();
  raw->Get();
  EXPECT_EQ(sync, nullptr);
}

// A client made for a loop other than the thread's own runs its sockets, look-ups and events there:
// pumping only that loop carries the request to its end.
TEST_F(HttpCliTest, AClientRunsEntirelyOnTheLoopItIsGiven) {
  server.Route("/own", Script({Send(kHello)}));
  const std::string numeric = server.Url("/own");
  std::string named = numeric;
  // The second URL needs a name look-up, which must also run on the given loop.
  named.replace(named.find("127.0.0.1"), 9, "localhost");
  for (const std::string& url : {numeric, named}) {
    SCOPED_TRACE(url);
    platform::MessageLoop own;
    THttpCli client(own);
    ClientRecorder rec(client);
    client.URL = url;
    client.DoRequestAsync(httpGET);
    // Only the client's own loop is pumped, until the request is done or 30 seconds have passed.
    const auto deadline = platform::Clock::now() + std::chrono::seconds(30);
    while (rec.doneCount == 0 && own.waitForWork(deadline)) own.processMessages();
    EXPECT_EQ(rec.Outcome(), "200 [text/xml] 16 bytes, error 0");
    EXPECT_EQ(rec.body, "<rss>hello</rss>");
  }
}

}  // namespace
}  // namespace wendrel::net
