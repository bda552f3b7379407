/*
 * Drives SocksHandshake on its own, with no socket. Each Exchange collects the bytes the handshake
 * would send and the auth states it reports. The tests then feed server replies through Receive
 * and check the bytes sent, the Outcome, the leftover bytes after the reply, the bound address,
 * and the error codes and texts. Start sends the first message, each Receive takes the next reply
 * and may answer it, and ConnectionClosed reports that the peer went away.
 */
#include "net/socks_handshake_detail.h"

#include <gtest/gtest.h>

namespace wendrel::net {
namespace {

// Builds a byte string from small integers, each cut to one char, so {5, 1, 0} gives three bytes.
std::string bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s += static_cast<char>(v);
  return s;
}

struct Exchange {
  std::string sent;
  std::string authStates;
  SocksHandshake handshake;

  // The callbacks capture this. sent and authStates are declared before handshake, so they exist
  // when the handshake is built. An Exchange must not be copied or moved, because the callbacks
  // would still point at the old object.
  explicit Exchange(SocksRequest request)
      : handshake(std::move(request), {[this](std::string_view b) { sent.append(b); },
                                       [this](TSocksAuthState s) { authStates += std::to_string(s); }}) {}
};

SocksRequest request(const char* level, std::string host = "feeds.example.org", std::uint16_t port = 80) {
  SocksRequest r;
  r.Level = level;
  r.Host = std::move(host);
  r.Port = port;
  r.Ipv4 = {127, 0, 0, 1};
  return r;
}

TEST(SocksHandshake, Socks5ConnectSendsTheTargetByName) {
  Exchange run(request("5"));
  EXPECT_EQ(run.handshake.Start(), SocksHandshake::Outcome::Pending);
  EXPECT_EQ(run.sent, bytes({5, 1, 0}));
  run.sent.clear();
  EXPECT_EQ(run.handshake.Receive(bytes({5, 0})), SocksHandshake::Outcome::Pending);
  // The connect request carries the host by name: address type 3, the length 17 of
  // "feeds.example.org", the name itself, and then port 80 as two bytes, high byte first.
  EXPECT_EQ(run.sent, bytes({5, 1, 0, 3, 17}) + "feeds.example.org" + bytes({0, 80}));
  const std::string reply = bytes({5, 0, 0, 1, 10, 0, 0, 7, 0x1F, 0x90});
  // Bytes that follow the ten-byte reply belong to the tunnel and come back through Leftover.
  EXPECT_EQ(run.handshake.Receive(reply + "HTTP/1.0"), SocksHandshake::Outcome::Connected);
  EXPECT_EQ(run.handshake.Leftover(), "HTTP/1.0");
  EXPECT_EQ(run.handshake.BoundAddr() + ":" + run.handshake.BoundPort(), "10.0.0.7:8080");
}

TEST(SocksHandshake, Socks5RepliesWithNameOrIpv6AreReadWhole) {
  const std::string name(255, 'n');
  // A 255-byte name, the most a one-byte length can hold, followed by port bytes 1, 0, which give
  // 256.
  const std::string withName = bytes({5, 0, 0, 3, 255}) + name + bytes({1, 0});
  const std::string withIpv6 = bytes({5, 0, 0, 4, 0x20, 1, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 81});
  for (const auto& [reply, bound] :
       {std::pair{withName, name + ":256"}, std::pair{withIpv6, std::string("2001:db8::1:81")}}) {
    // Splits each reply at every position, so the handshake has to wait for the rest of a
    // variable-length reply. With split 0 the first Receive gets nothing and must stay Pending.
    for (std::size_t split = 0; split < reply.size(); ++split) {
      Exchange run(request("5"));
      run.handshake.Start();
      run.handshake.Receive(bytes({5, 0}));
      EXPECT_EQ(run.handshake.Receive(reply.substr(0, split)), SocksHandshake::Outcome::Pending) << "split " << split;
      EXPECT_EQ(run.handshake.Receive(reply.substr(split) + "x"), SocksHandshake::Outcome::Connected)
          << "split " << split;
      EXPECT_EQ(run.handshake.BoundAddr() + ":" + run.handshake.BoundPort(), bound);
      EXPECT_EQ(run.handshake.Leftover(), "x");
    }
  }
}

TEST(SocksHandshake, Socks5UserPasswordAuthentication) {
  SocksRequest r = request("5", "h", 443);
  r.Authentication = socksAuthenticateUsercode;
  r.Usercode = "alice";
  r.Password = "pw";
  Exchange run(r);
  run.handshake.Start();
  EXPECT_EQ(run.sent, bytes({5, 1, 2}));
  run.sent.clear();
  run.handshake.Receive(bytes({5, 2}));
  // The username/password subnegotiation: version 1, then the user and the password, each preceded
  // by its length byte.
  EXPECT_EQ(run.sent, bytes({1, 5}) + "alice" + bytes({2}) + "pw");
  run.sent.clear();
  run.handshake.Receive(bytes({1, 0}));
  // Port 443 goes out as bytes 1 and 187, since 1 * 256 + 187 = 443.
  EXPECT_EQ(run.sent, bytes({5, 1, 0, 3, 1, 'h', 1, 187}));
  EXPECT_EQ(run.authStates, "01");  // start, success

  Exchange refused(r);
  refused.handshake.Start();
  refused.handshake.Receive(bytes({5, 2}));
  EXPECT_EQ(refused.handshake.Receive(bytes({1, 1})), SocksHandshake::Outcome::Failed);
  EXPECT_EQ(refused.handshake.ErrorCode(), 20015);

  Exchange notNeeded(r);
  notNeeded.handshake.Start();
  notNeeded.handshake.Receive(bytes({5, 0}));
  // When the server chooses no authentication, the only state reported is 3, in place of start and
  // success.
  EXPECT_EQ(notNeeded.authStates, "3");
}

TEST(SocksHandshake, Socks4And4ARequests) {
  SocksRequest r = request("4", "feeds.example.org", 8080);
  r.Usercode = "bob";
  Exchange four(r);
  four.handshake.Start();
  EXPECT_EQ(four.sent, bytes({4, 1, 0x1F, 0x90, 127, 0, 0, 1}) + "bob" + bytes({0}));
  EXPECT_EQ(four.handshake.Receive(bytes({0, 90, 0, 0, 0, 0, 0, 0}) + "rest"), SocksHandshake::Outcome::Connected);
  EXPECT_EQ(four.handshake.Leftover(), "rest");

  r.Level = "4A";
  Exchange fourA(r);
  fourA.handshake.Start();
  EXPECT_EQ(fourA.sent, bytes({4, 1, 0x1F, 0x90, 0, 0, 0, 1}) + "bob" + bytes({0}) + "feeds.example.org" + bytes({0}));
}

TEST(SocksHandshake, ErrorRepliesGiveTheirCodesAndTexts) {
  struct Case {
    const char* level;
    std::string reply;
    int code;
    const char* msg;
  };
  const Case cases[] = {
      {"4", bytes({0, 91, 0, 0, 0, 0, 0, 0}), 20016, "request rejected or failed"},
      {"4", bytes({0, 92, 0, 0, 0, 0, 0, 0}), 20008, "connection refused"},
      {"4", bytes({0, 93, 0, 0, 0, 0, 0, 0}), 20015, "authentification failed"},
      {"4", bytes({0, 99, 0, 0, 0, 0, 0, 0}), 20012, "unassigned error #99"},
      {"4", bytes({4, 90, 0, 0, 0, 0, 0, 0}), 20002, "socks version error"},
      {"5", bytes({5, 0, 5, 1}), 20004, "general SOCKS server failure"},
      {"5", bytes({5, 0, 5, 5}), 20008, "connection refused"},
      {"5", bytes({5, 0, 5, 8}), 20011, "address type not supported"},
      {"5", bytes({5, 0, 5, 42}), 20012, "unassigned error #42"},
      {"5", bytes({5, 0, 5, 0, 0, 9, 0}), 20011, "address type not supported"},
      {"5", bytes({4, 0}), 20002, "socks version error"},
      {"5", bytes({5, 0xFF}), 20003, "authentification method not acceptable"},
      {"5", bytes({5, 2}), 20003, "authentification method not acceptable"},
  };
  // Each case uses a fresh Exchange. A SOCKS 5 reply first accepts no authentication with 5, 0,
  // and then sends the connect reply. For example, {5, 0, 5, 1} ends in reply code 1, which gives
  // the general failure text.
  for (const auto& c : cases) {
    Exchange run(request(c.level));
    run.handshake.Start();
    EXPECT_EQ(run.handshake.Receive(c.reply), SocksHandshake::Outcome::Failed) << "level " << c.level;
    EXPECT_EQ(std::to_string(run.handshake.ErrorCode()) + " " + run.handshake.ErrorMsg(),
              std::to_string(c.code) + " " + c.msg)
        << "level " << c.level;
  }
}

TEST(SocksHandshake, OverlongFieldsAndEarlyCloseAreErrors) {
  const std::string longText(256, 'x');
  Exchange longHost(request("5", longText));
  longHost.handshake.Start();
  longHost.sent.clear();
  // A 256-byte host doesn't fit the one-byte length field. The handshake therefore fails at the
  // point where it would build the connect request, and it sends nothing.
  EXPECT_EQ(longHost.handshake.Receive(bytes({5, 0})), SocksHandshake::Outcome::Failed);
  EXPECT_EQ(longHost.sent, "") << "a corrupt request went out";

  SocksRequest r = request("5");
  r.Authentication = socksAuthenticateUsercode;
  r.Usercode = longText;
  Exchange longUser(r);
  longUser.handshake.Start();
  EXPECT_EQ(longUser.handshake.Receive(bytes({5, 2})), SocksHandshake::Outcome::Failed);
  EXPECT_EQ(longUser.handshake.ErrorCode(), kSocksProtocolError);

  r.Level = "4A";
  Exchange longUser4(r);
  // With level 4A the same overlong user makes Start itself fail, before any reply is read.
  EXPECT_EQ(longUser4.handshake.Start(), SocksHandshake::Outcome::Failed);

  Exchange closed(request("5"));
  closed.handshake.Start();
  // A close before the handshake ends is a failure with some nonzero error code. The exact code is
  // not checked.
  EXPECT_EQ(closed.handshake.ConnectionClosed(), SocksHandshake::Outcome::Failed);
  EXPECT_NE(closed.handshake.ErrorCode(), 0);
}

}  // namespace
}  // namespace wendrel::net
