#include "app/widgets/one_instance.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QLocalServer>
#include <QLocalSocket>

#include "app/settings/app_folders.h"
#include "app/widgets/button_message_box.h"

namespace wendrel::app {

namespace {

constexpr const char* kCreateFailed = "Unable to create Mutex!";
constexpr const char* kCheckFailed = "Unable to verify that Mutex already exists!";
constexpr int kSendTimeoutMs = 2000;

[[noreturn]] void RaiseOneInstanceException(const char* message, const std::string& cause) {
  throw EOneInstance(std::string(message) + " An Exception was raised with the message : " + cause);
}

std::string ErrnoText() { return std::strerror(errno); }

// A folder only this user can enter: made with mode 0700 when missing. False when it cannot be made,
// or when someone else owns it or others may write or enter it.
bool MakePrivateFolder(const std::filesystem::path& folder) {
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat info {};
  return ::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid() &&
         (info.st_mode & 077) == 0;
}

// The user's own cache folder: $XDG_CACHE_HOME, else ~/.cache.
std::filesystem::path CacheHome() {
  if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && *cache == '/') return cache;
  return std::filesystem::path(HomeFolder()) / ".cache";
}

}  // namespace

TOneInstance::TOneInstance(QString name, std::filesystem::path lockFolder, QObject* parent)
    : QObject(parent), name_(std::move(name)), folder_(std::move(lockFolder)) {}

TOneInstance::~TOneInstance() {
  if (lockFd_ >= 0) {
    if (server_) server_->close();
    ::close(lockFd_);  // releases the lock
  } else if (loaded_) {
    SendRaiseRequest();
  }
}

std::filesystem::path TOneInstance::DefaultLockFolder() {
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
    std::error_code error;
    if (std::filesystem::is_directory(runtime, error)) return runtime;
  }
  const std::filesystem::path shared =
      std::filesystem::temp_directory_path() / ("wendrel-" + std::to_string(::getuid()));
  if (MakePrivateFolder(shared)) return shared;
  // Anyone may make that name first in the shared temporary folder; a folder in the user's own home
  // cannot be taken that way.
  const std::filesystem::path cache = CacheHome();
  std::error_code ignored;  // a cache folder that cannot be made fails the check below
  std::filesystem::create_directories(cache, ignored);
  const std::filesystem::path own = cache / "wendrel";
  if (MakePrivateFolder(own)) return own;
  RaiseOneInstanceException(kCheckFailed,
                            shared.string() + " and " + own.string() + " are not private folders of this user");
}

void TOneInstance::Loaded() {
  if (folder_.empty()) folder_ = DefaultLockFolder();
  loaded_ = true;
  if (TakeLock()) {
    Listen();
    return;
  }
  if (ApplicationExists) ApplicationExists();
  if (InformUser)
    ShowButtonMessageBox(kAnotherInstanceMessage, QApplication::applicationDisplayName(), {},
                         kMbOk | kMbIconExclamation);
  if (Terminate) terminated_ = true;
}

bool TOneInstance::TakeLock() {
  const std::filesystem::path lockFile = folder_ / (name_.toStdString() + ".lock");
  const int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) RaiseOneInstanceException(kCreateFailed, lockFile.string() + ": " + ErrnoText());
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
    lockFd_ = fd;
    return true;
  }
  const int error = errno;
  ::close(fd);
  if (error == EWOULDBLOCK) return false;
  errno = error;
  RaiseOneInstanceException(kCheckFailed, ErrnoText());
}

void TOneInstance::Listen() {
  const QString socketPath = QString::fromStdString((folder_ / (name_.toStdString() + ".socket")).string());
  // Holding the lock makes any socket left there a leftover of a copy that ended abruptly.
  QLocalServer::removeServer(socketPath);
  server_ = std::make_unique<QLocalServer>();
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  connect(server_.get(), &QLocalServer::newConnection, this, &TOneInstance::AcceptRequest);
  // Without the socket this copy still runs alone; it only cannot be asked to come forward.
  server_->listen(socketPath);
}

void TOneInstance::AcceptRequest() {
  // The connection is the whole request: it is closed unread.
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    socket->abort();
    socket->deleteLater();
    if (OnRaiseRequest) OnRaiseRequest();
  }
}

void TOneInstance::SendRaiseRequest() {
  if (!RaisePriorInstance) return;
  QLocalSocket socket;
  socket.connectToServer(QString::fromStdString((folder_ / (name_.toStdString() + ".socket")).string()));
  if (!socket.waitForConnected(kSendTimeoutMs)) return;
  socket.disconnectFromServer();
  if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(kSendTimeoutMs);
}

}  // namespace wendrel::app
