#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <vector>

#include <QPointer>
#include <QString>
#include <QThreadPool>
#include <QUrl>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlSchemeHandler>

#include "app/store/local_address.h"

namespace wendrel::app {

struct LocalPage;

// The scheme under which the browser receives the reader's own files: an XML page naming a style sheet
// arrives rendered by our processor, any other file as it is. Only the news, program and list folders
// are served. To the rest of the reader such a page is its LocalAddress.
inline constexpr char kLocalSchemeName[] = "wendrel-local";

// Registers the scheme with the engine; before the QApplication is made.
void RegisterLocalScheme();

// The address the browser loads for a local file.
QUrl LocalSchemeUrl(const LocalAddress& address);
// The local file a local-scheme address names; none for any other address.
std::optional<LocalAddress> LocalAddressOf(const QUrl& url);
// The location the reader reads back: the LocalAddress text of a local-scheme address, the address
// itself otherwise.
QString LocationOf(const QUrl& url);

class LocalScheme : public QWebEngineUrlSchemeHandler {
  Q_OBJECT
 public:
  explicit LocalScheme(QObject* parent = nullptr) : QWebEngineUrlSchemeHandler(parent) {}

  // The folders whose files may be served.
  void SetFolders(std::vector<std::filesystem::path> folders);

  // Renders the page on a thread of its own, so that no page, however long, holds the window; the answer
  // goes to the job back on this thread, unless the engine has dropped it meanwhile.
  void requestStarted(QWebEngineUrlRequestJob* job) override;

 private:
  void Reply(std::uint64_t request, const LocalPage& page);

  std::vector<std::filesystem::path> folders_;
  std::uint64_t nextRequest_ = 0;
  std::map<std::uint64_t, QPointer<QWebEngineUrlRequestJob>> rendering_;
  // Last, so that it is the first to go: its destruction waits for the pages still being rendered.
  QThreadPool renderers_;
};

}  // namespace wendrel::app
