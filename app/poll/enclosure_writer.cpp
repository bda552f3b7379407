/*
 * Writes queued pieces to the replacement file on its own thread, with the lock released during
 * each disk call. The loop thread adds pieces and asks for commit or cancel under the same mutex.
 * The thread ends on cancel, on commit once the queue is empty, or on the first FileError, and
 * posts msg when its backlog falls to the mark and when it has ended.
 */
#include "app/poll/enclosure_writer.h"

#include "platform/replacement_file.h"

namespace wendrel::app {

EnclosureWriter::EnclosureWriter(std::unique_ptr<platform::ReplacementFile> file, platform::MessageLoop& loop,
                                 platform::WindowId window, unsigned msg)
    : loop_(loop), window_(window), msg_(msg), file_(std::move(file)), thread_([this] { Run(); }) {}

EnclosureWriter::~EnclosureWriter() {
  {
    const std::lock_guard lock(mutex_);
    // A requested commit is let finish so the file is put in place.
    if (!commit_) cancel_ = true;
    wake_.notify_one();
  }
  thread_.join();
}

std::size_t EnclosureWriter::Write(std::string piece) {
  const std::lock_guard lock(mutex_);
  if (piece.empty() || cancel_ || commit_ || ended_) return backlog_;
  backlog_ += piece.size();
  pieces_.push_back(std::move(piece));
  wake_.notify_one();
  return backlog_;
}

bool EnclosureWriter::TellWhenDownTo(std::size_t bytes) {
  const std::lock_guard lock(mutex_);
  // False tells the caller not to pause, since no message would follow.
  if (backlog_ <= bytes || ended_) return false;
  tellMark_ = bytes;
  return true;
}

void EnclosureWriter::Commit() {
  const std::lock_guard lock(mutex_);
  commit_ = true;
  wake_.notify_one();
}

void EnclosureWriter::Cancel() {
  const std::lock_guard lock(mutex_);
  cancel_ = true;
  wake_.notify_one();
}

bool EnclosureWriter::ended() const {
  const std::lock_guard lock(mutex_);
  return ended_;
}

bool EnclosureWriter::committed() const {
  const std::lock_guard lock(mutex_);
  return committed_;
}

std::string EnclosureWriter::failure() const {
  const std::lock_guard lock(mutex_);
  return failure_;
}

void EnclosureWriter::Tell() { loop_.postFromAnyThread(window_, msg_); }

void EnclosureWriter::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    // Cancel is checked first so it drops queued pieces; commit waits until the queue is empty.
    wake_.wait(lock, [this] { return cancel_ || commit_ || !pieces_.empty(); });
    if (cancel_) break;
    try {
      if (!pieces_.empty()) {
        std::string piece = std::move(pieces_.front());
        pieces_.pop_front();
        lock.unlock();
        file_->Write(piece);
        lock.lock();
        // The backlog drops only after the write, so it counts the piece on the disk too.
        backlog_ -= piece.size();
        piece = {};  // its memory goes back before the reading resumes
        if (tellMark_ && backlog_ <= *tellMark_) {
          tellMark_.reset();
          Tell();
        }
        continue;
      }
      lock.unlock();
      file_->Commit();
      lock.lock();
      committed_ = true;
    } catch (const platform::FileError& error) {
      // The error may come from Write or Commit while the lock is released.
      if (!lock.owns_lock()) lock.lock();
      failure_ = error.what();
    }
    break;
  }
  pieces_.clear();
  backlog_ = 0;
  lock.unlock();
  // A file that was not put in place goes with its object.
  file_.reset();
  lock.lock();
  // ended_ is set only after the file object is gone, so ended() means the file is no longer
  // touched.
  ended_ = true;
  lock.unlock();
  Tell();
}

}  // namespace wendrel::app
