#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include <QObject>
#include <QString>

class QLocalServer;

namespace wendrel::app {

class EOneInstance : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline constexpr const char* kAnotherInstanceMessage =
    "Another instance of this application appears to be running.\rThat instance will be used.";

// Keeps a second copy of the program from running. The first copy holds an exclusive lock on a file
// named after the executable in the user's runtime folder and listens on a local socket beside it; a
// second copy finds the lock taken, warns, ends, and on its way out asks the first to come forward by
// connecting to that socket; it sends nothing, and the first reads nothing.
// Taking the lock is one atomic step, so two copies started together cannot both run.
class TOneInstance : public QObject {
  Q_OBJECT
 public:
  // name: the executable's file name; lockFolder: empty for the user's runtime folder.
  explicit TOneInstance(QString name, std::filesystem::path lockFolder = {}, QObject* parent = nullptr);
  ~TOneInstance() override;

  bool Terminate = true;            // end this copy when another one runs
  bool InformUser = false;          // show the warning first
  bool RaisePriorInstance = false;  // ask the running copy to come forward when this one goes
  std::function<void()> ApplicationExists;
  // The running copy: a second copy asked it to come forward.
  std::function<void()> OnRaiseRequest;

  // Takes the lock or finds it taken. Raises EOneInstance when the lock cannot be made or checked.
  void Loaded();
  bool OwnsLock() const { return lockFd_ >= 0; }
  // Another copy runs and Terminate asked this one to end.
  bool Terminated() const { return terminated_; }

  // $XDG_RUNTIME_DIR, or a folder of the user's own (mode 0700) under the temporary folder, or, when
  // someone else has taken that name or opened the folder, one in the user's cache folder.
  // Raises EOneInstance when neither can be made private.
  static std::filesystem::path DefaultLockFolder();

 private:
  bool TakeLock();
  void Listen();
  void AcceptRequest();
  void SendRaiseRequest();

  QString name_;
  std::filesystem::path folder_;
  int lockFd_ = -1;
  bool terminated_ = false;
  bool loaded_ = false;
  std::unique_ptr<QLocalServer> server_;
};

}  // namespace wendrel::app
