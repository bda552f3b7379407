#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/message_loop.h"

namespace wendrel::platform {
class ReplacementFile;
}

namespace wendrel::app {

// Writes an enclosure into its replacement file on a thread of its own, so that a slow disk never holds
// the loop thread. The loop thread hands pieces over; the writer posts msg to window once it has ended (the
// file put in place, failed or dropped) and when its backlog has come down to a mark the caller set. The
// caller keeps what waits in memory bounded by pausing its reading until then.
class EnclosureWriter {
 public:
  EnclosureWriter(std::unique_ptr<platform::ReplacementFile> file, platform::MessageLoop& loop,
                  platform::WindowId window, unsigned msg);
  // Waits for a file told to commit to be put in place; any other is cancelled after the piece being written.
  ~EnclosureWriter();
  EnclosureWriter(const EnclosureWriter&) = delete;
  EnclosureWriter& operator=(const EnclosureWriter&) = delete;

  // Answers the backlog with this piece.
  std::size_t Write(std::string piece);
  // Asks for msg once the backlog is down to bytes; false, asking nothing, when it is already.
  bool TellWhenDownTo(std::size_t bytes);
  // After the pieces handed over: flushes the file to the disk and renames it over its target.
  void Commit();
  // Drops the pieces not yet written and the file, after the piece being written.
  void Cancel();

  // Committed, failed or dropped: the file is no longer touched.
  bool ended() const;
  bool committed() const;
  // Why the file could not be written or put in place; empty while nothing failed.
  std::string failure() const;

 private:
  void Run();
  void Tell();

  platform::MessageLoop& loop_;
  const platform::WindowId window_;
  const unsigned msg_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::string> pieces_;
  std::size_t backlog_ = 0;
  std::optional<std::size_t> tellMark_;
  bool commit_ = false;
  bool cancel_ = false;
  bool ended_ = false;
  bool committed_ = false;
  std::string failure_;
  std::unique_ptr<platform::ReplacementFile> file_;  // used by the writer's thread alone
  std::thread thread_;
};

}  // namespace wendrel::app
