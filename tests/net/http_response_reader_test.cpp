/*
 * Tests HttpResponseReader, which takes raw response bytes in pieces of any size and passes them
 * to a Sink, first as header lines together with their line ending and then as body blocks.
 * Recorder is that sink: it logs every header line into events, switches the reader to body mode
 * on the empty line, and collects the body. The tests check that any split of the input gives the
 * same result, that the per-line and total header limits hold, that body blocks stay within
 * kMaxBlockBytes, and what Reset does in the middle of a buffer.
 */
#include "net/http_response_reader_detail.h"

#include <gtest/gtest.h>

namespace wendrel::net {
namespace {

// Records what the reader hands out; the empty line starts the body, as a client does.
struct Recorder : HttpResponseReader::Sink {
  // The reader holds this Recorder as its sink, so every Recorder has its own reader, and a
  // subclass's overrides receive the callbacks.
  HttpResponseReader reader{*this};
  std::string events;
  std::string body;

  virtual ~Recorder() = default;

  void HeaderLine(std::string_view line, std::string_view lineEnd) override {
    // Each line is logged as "[text|CRLF]" or "[text|LF]", so mixed line endings stay visible in
    // the comparison.
    events += "[" + std::string(line) + "|" + (lineEnd == "\r\n" ? "CRLF" : "LF") + "]";
    if (line.empty()) reader.StartBody();
  }
  void BodyBlock(const char* data, std::size_t len) override {
    EXPECT_LE(len, HttpResponseReader::kMaxBlockBytes);
    // The reader must keep a NUL right after each block it hands out; data[len] is read to check
    // this.
    EXPECT_EQ(data[len], '\0') << "block not followed by NUL";
    body.append(data, len);
  }
};

TEST(ResponseReader, EverySplitOffsetGivesTheSameLinesAndBody) {
  // The explicit length 45 keeps the embedded \0 that the C-string constructor would stop at. The
  // header is 17 + 5 + 6 + 2 = 30 bytes, so the body starts at offset 30.
  const std::string answer = std::string("HTTP/1.0 200 OK\r\nA: b\nC: d\r\n\r\nbody\r\nwith\0nul\n", 45);
  Recorder whole;
  ASSERT_EQ(whole.reader.Feed(answer.data(), answer.size()), HttpResponseReader::Result::Ok);
  EXPECT_EQ(whole.events, "[HTTP/1.0 200 OK|CRLF][A: b|LF][C: d|CRLF][|CRLF]");
  EXPECT_EQ(whole.body, answer.substr(30));
  // The first cut is tried at every offset and the second at every seventh offset after it, which
  // puts cuts inside CRLF pairs, at the blank line and around the NUL.
  for (std::size_t split = 0; split <= answer.size(); ++split) {
    for (std::size_t second = split; second <= answer.size(); second += 7) {
      Recorder parts;
      parts.reader.Feed(answer.data(), split);
      parts.reader.Feed(answer.data() + split, second - split);
      parts.reader.Feed(answer.data() + second, answer.size() - second);
      EXPECT_EQ(parts.events, whole.events) << "split at " << split << " and " << second;
      EXPECT_EQ(parts.body, whole.body) << "split at " << split << " and " << second;
    }
  }
}

TEST(ResponseReader, HeaderLineLimitIsExact) {
  // "X-Long: " is 8 bytes, so the line is exactly length bytes without its ending. 8192 must pass
  // and 8193 must overflow, with either ending, whether fed whole or one byte at a time.
  for (const auto& [length, ok] : {std::pair{std::size_t{8192}, true}, std::pair{std::size_t{8193}, false}}) {
    for (const char* end : {"\r\n", "\n"}) {
      const std::string line = "X-Long: " + std::string(length - 8, 'x') + end;
      Recorder fed;
      const auto whole = fed.reader.Feed(line.data(), line.size());
      Recorder trickled;
      auto last = HttpResponseReader::Result::Ok;
      // Feeding stops at the first result that is not Ok, so last holds that first failure.
      for (char c : line)
        if (last == HttpResponseReader::Result::Ok) last = trickled.reader.Feed(&c, 1);
      const auto expected = ok ? HttpResponseReader::Result::Ok : HttpResponseReader::Result::Overflow;
      EXPECT_EQ(whole, expected) << "line of " << length << " bytes";
      EXPECT_EQ(last, expected) << "line of " << length << " bytes, fed byte by byte";
    }
  }
}

TEST(ResponseReader, HeaderTotalIsBounded) {
  Recorder r;
  // Each line is 1005 bytes, well under the per-line limit, so the Overflow expected within 80
  // lines (about 80 KB) can only come from a cap on the total header size.
  const std::string line = "X: " + std::string(1000, 'v') + "\r\n";
  auto result = HttpResponseReader::Result::Ok;
  for (int i = 0; i < 80 && result == HttpResponseReader::Result::Ok; ++i)
    result = r.reader.Feed(line.data(), line.size());
  EXPECT_EQ(result, HttpResponseReader::Result::Overflow);
}

TEST(ResponseReader, LargeBodyComesInBoundedBlocks) {
  Recorder r;
  const std::string head = "HTTP/1.0 200 OK\r\n\r\n";
  // The whole answer goes in a single Feed. BodyBlock checks the size of every block, and the
  // blocks must join back into the same 20000 bytes.
  const std::string body(20000, 'b');
  const std::string answer = head + body;
  r.reader.Feed(answer.data(), answer.size());
  EXPECT_EQ(r.body, body);
}

TEST(ResponseReader, ResetInsideALineDropsTheRest) {
  struct Resetter : Recorder {
    void HeaderLine(std::string_view line, std::string_view lineEnd) override {
      Recorder::HeaderLine(line, lineEnd);
      // Reset is called from inside the callback, so "b\n", still unread in the same buffer, is
      // dropped. The next Feed starts over and reports "c".
      if (line == "stop") reader.Reset();
    }
  } r;
  const std::string answer = "a\nstop\nb\n";
  r.reader.Feed(answer.data(), answer.size());
  const std::string next = "c\n";
  r.reader.Feed(next.data(), next.size());
  EXPECT_EQ(r.events, "[a|LF][stop|LF][c|LF]");
}

}  // namespace
}  // namespace wendrel::net
