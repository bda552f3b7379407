#include "app/store/body_decoder.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <utility>

namespace wendrel::app {

// One coding being undone: takes the bytes of the stage before and hands what it yields on.
class BodyDecoder::Stage {
 public:
  virtual ~Stage() = default;
  // False when the bytes broke the coding (failure says how) or `next` stopped.
  virtual bool Feed(std::string_view in, const Sink& next, std::string& failure) = 0;
  virtual bool Ended() const = 0;
};

namespace {

// No answer needs more codings than this; each inflating stage holds a window of its own.
constexpr std::size_t kMaxCodings = 4;
// A chunk-size or trailer line is never longer than this.
constexpr std::size_t kMaxChunkLineBytes = 4096;
// Hex digits of a chunk size: more than this passes any body the reader takes.
constexpr std::size_t kMaxChunkSizeDigits = 15;
// Decoded bytes are handed on in pieces of this size.
constexpr std::size_t kInflatePieceBytes = 64 * 1024;

// The chunked transfer coding: a hex size line, that many bytes and a line end, again and again, until a
// chunk of size 0 and the trailer's lines end the body.
class ChunkedStage : public BodyDecoder::Stage {
 public:
  bool Feed(std::string_view in, const BodyDecoder::Sink& next, std::string& failure) override {
    while (!in.empty() && state_ != State::Ended) {
      if (state_ == State::Data) {
        const std::size_t take = static_cast<std::size_t>(std::min<unsigned long long>(remaining_, in.size()));
        if (!next(in.substr(0, take))) return false;
        in.remove_prefix(take);
        remaining_ -= take;
        if (remaining_ == 0) state_ = State::DataEnd;
        continue;
      }
      const std::size_t newline = in.find('\n');
      line_.append(in.substr(0, newline));
      if (line_.size() > kMaxChunkLineBytes) return Fail("a line of its chunked coding is too long", failure);
      if (newline == std::string_view::npos) return true;
      in.remove_prefix(newline + 1);
      if (!line_.empty() && line_.back() == '\r') line_.pop_back();
      if (!LineEnds(failure)) return false;
      line_.clear();
    }
    // What follows the last chunk and its trailer is no part of the body.
    return true;
  }

  bool Ended() const override { return state_ == State::Ended; }

 private:
  enum class State { Size, Data, DataEnd, Trailer, Ended };

  static bool Fail(const char* why, std::string& failure) {
    failure = why;
    return false;
  }

  bool LineEnds(std::string& failure) {
    switch (state_) {
      case State::Size: return SizeLine(failure);
      case State::DataEnd:
        if (!line_.empty()) return Fail("a chunk is longer than its size says", failure);
        state_ = State::Size;
        return true;
      case State::Trailer:
        if (line_.empty()) state_ = State::Ended;
        return true;
      case State::Data:
      case State::Ended: break;
    }
    return true;
  }

  // The size in hex, then perhaps blanks and extensions after ";".
  bool SizeLine(std::string& failure) {
    std::size_t digits = 0;
    unsigned long long size = 0;
    for (; digits < line_.size(); ++digits) {
      const char c = line_[digits];
      const int value = c >= '0' && c <= '9'   ? c - '0'
                        : c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                               : -1;
      if (value < 0) break;
      if (digits == kMaxChunkSizeDigits) return Fail("a chunk of its chunked coding is too large", failure);
      size = size * 16 + static_cast<unsigned long long>(value);
    }
    const std::size_t rest = line_.find_first_not_of(" \t", digits);
    if (digits == 0 || (rest != std::string::npos && line_[rest] != ';'))
      return Fail("a chunk size of its chunked coding is no number", failure);
    remaining_ = size;
    state_ = size == 0 ? State::Trailer : State::Data;
    return true;
  }

  State state_ = State::Size;
  std::string line_;
  unsigned long long remaining_ = 0;
};

// The gzip coding (zlib's gzip wrapper; one member after another) and the deflate coding (zlib's wrapper, or
// the bare deflate data some servers send under that name).
class InflateStage : public BodyDecoder::Stage {
 public:
  explicit InflateStage(bool gzip) : gzip_(gzip) {}
  ~InflateStage() override {
    if (started_) inflateEnd(&stream_);
  }
  InflateStage(const InflateStage&) = delete;
  InflateStage& operator=(const InflateStage&) = delete;

  bool Feed(std::string_view in, const BodyDecoder::Sink& next, std::string& failure) override {
    if (!started_) {
      // The deflate coding's first two bytes tell whether zlib's wrapper is there.
      head_.append(in);
      if (!gzip_ && head_.size() < 2) return true;
      if (!Start(failure)) return false;
      return Inflate(std::exchange(head_, {}), next, failure);
    }
    return Inflate(in, next, failure);
  }

  bool Ended() const override { return ended_; }

 private:
  bool Start(std::string& failure) {
    int windowBits = 16 + MAX_WBITS;
    if (!gzip_) {
      const auto cmf = static_cast<unsigned char>(head_[0]);
      const auto flg = static_cast<unsigned char>(head_[1]);
      const bool zlibWrapper = (cmf & 0x0F) == Z_DEFLATED && (cmf * 256 + flg) % 31 == 0;
      windowBits = zlibWrapper ? MAX_WBITS : -MAX_WBITS;
    }
    if (inflateInit2(&stream_, windowBits) != Z_OK) {
      failure = "there was no memory to decode it";
      return false;
    }
    started_ = true;
    return true;
  }

  bool Inflate(std::string_view in, const BodyDecoder::Sink& next, std::string& failure) {
    stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    stream_.avail_in = static_cast<uInt>(in.size());
    std::array<char, kInflatePieceBytes> piece;
    while (stream_.avail_in > 0) {
      if (ended_) {
        // Another gzip member follows; after the deflate coding's end nothing may.
        if (!gzip_) return Broken("data follows its end", failure);
        inflateReset(&stream_);
        ended_ = false;
      }
      do {
        stream_.next_out = reinterpret_cast<Bytef*>(piece.data());
        stream_.avail_out = static_cast<uInt>(piece.size());
        const int result = inflate(&stream_, Z_NO_FLUSH);
        // What was made before a fault is handed on, so that the bytes handed on never depend on how the
        // body was cut into blocks.
        const std::size_t made = piece.size() - stream_.avail_out;
        if (made > 0 && !next(std::string_view(piece.data(), made))) return false;
        if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR)
          return Broken(stream_.msg ? stream_.msg : "it cannot be decoded", failure);
        if (result == Z_STREAM_END) ended_ = true;
        if (result == Z_BUF_ERROR) break;  // all input taken and all output given
      } while (stream_.avail_out == 0 && !ended_);
    }
    return true;
  }

  bool Broken(const std::string& why, std::string& failure) const {
    failure = std::string("its ") + (gzip_ ? "gzip" : "deflate") + " coding is broken: " + why;
    return false;
  }

  bool gzip_;
  z_stream stream_{};
  bool started_ = false;
  bool ended_ = false;
  std::string head_;  // bytes taken before the stream is started
};

std::unique_ptr<BodyDecoder::Stage> StageFor(const std::string& coding) {
  if (coding == "chunked") return std::make_unique<ChunkedStage>();
  if (coding == "gzip" || coding == "x-gzip") return std::make_unique<InflateStage>(true);
  if (coding == "deflate") return std::make_unique<InflateStage>(false);
  return nullptr;
}

}  // namespace

std::unique_ptr<BodyDecoder> BodyDecoder::For(const std::vector<std::string>& codings, std::string& why) {
  if (codings.size() > kMaxCodings) {
    why = "its answer names " + std::to_string(codings.size()) + " codings, more than can be undone";
    return nullptr;
  }
  std::vector<std::unique_ptr<Stage>> stages;
  for (auto coding = codings.rbegin(); coding != codings.rend(); ++coding) {
    std::unique_ptr<Stage> stage = StageFor(*coding);
    if (!stage) {
      why = "its answer is coded \"" + *coding + "\", which cannot be decoded";
      return nullptr;
    }
    stages.push_back(std::move(stage));
  }
  return std::unique_ptr<BodyDecoder>(new BodyDecoder(std::move(stages)));
}

BodyDecoder::BodyDecoder(std::vector<std::unique_ptr<Stage>> stages) : stages_(std::move(stages)) {}

BodyDecoder::~BodyDecoder() = default;

bool BodyDecoder::Decode(std::string_view block, const Sink& sink) {
  if (stopped_ || !failure_.empty()) return false;
  if (Pass(0, block, sink)) return true;
  stopped_ = true;
  return false;
}

bool BodyDecoder::Pass(std::size_t stage, std::string_view bytes, const Sink& sink) {
  if (stage == stages_.size()) return sink(bytes);
  return stages_[stage]->Feed(
      bytes, [&](std::string_view piece) { return Pass(stage + 1, piece, sink); }, failure_);
}

bool BodyDecoder::Ended() const {
  for (const auto& stage : stages_) {
    if (!stage->Ended()) return false;
  }
  return true;
}

}  // namespace wendrel::app
