#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace wendrel::app {

// Undoes the codings of an answer's body as its blocks arrive: the chunked transfer coding and the gzip and
// deflate codings. A body that breaks its coding, or ends before its coding does, is never taken for whole.
class BodyDecoder {
 public:
  // Takes each decoded piece; false stops the decoding.
  using Sink = std::function<bool(std::string_view piece)>;

  // A decoder for the codings in the order they were applied (AnswerCodings); none, with why set, when one
  // of them cannot be undone.
  static std::unique_ptr<BodyDecoder> For(const std::vector<std::string>& codings, std::string& why);
  ~BodyDecoder();
  BodyDecoder(const BodyDecoder&) = delete;
  BodyDecoder& operator=(const BodyDecoder&) = delete;

  // Decodes the next block of the body into the sink. False when the body broke its coding (failure() says
  // how) or the sink stopped; no more blocks are taken then.
  bool Decode(std::string_view block, const Sink& sink);
  // True when every coding has ended where it says the body ends.
  bool Ended() const;
  const std::string& failure() const { return failure_; }

  // One coding being undone; its kinds live beside the decoder.
  class Stage;

 private:
  explicit BodyDecoder(std::vector<std::unique_ptr<Stage>> stages);
  bool Pass(std::size_t stage, std::string_view bytes, const Sink& sink);

  std::vector<std::unique_ptr<Stage>> stages_;  // in the order they are undone
  std::string failure_;
  bool stopped_ = false;
};

}  // namespace wendrel::app
