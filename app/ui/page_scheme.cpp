#include "app/ui/page_scheme.h"

#include <QBuffer>
#include <QMetaObject>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

#include "app/browse/link_rules.h"
#include "app/browse/page_render.h"

namespace wendrel::app {

void RegisterLocalScheme() {
  QWebEngineUrlScheme scheme(kLocalSchemeName);
  scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
  // Neither local nor allowed local access: its pages load their own images but never file: links.
  // Web pages are kept out by the handler, which serves only the reader's own loads and pages.
  scheme.setFlags(QWebEngineUrlScheme::SecureScheme);
  QWebEngineUrlScheme::registerScheme(scheme);
}

QUrl LocalSchemeUrl(const std::filesystem::path& file) {
  QUrl url;
  url.setScheme(kLocalSchemeName);
  url.setPath(QString::fromStdString(file.lexically_normal().string()));
  return url;
}

std::optional<std::filesystem::path> LocalFileOf(const QString& address) {
  QString path;
  const QUrl url(address);
  if (url.scheme() == QLatin1String(kLocalSchemeName)) {
    path = url.path();
  } else if (address.startsWith("file://", Qt::CaseInsensitive)) {
    // "file://" and a path as the reader writes it: blanks and all, possibly escaped by the engine.
    path = QUrl::fromPercentEncoding(address.mid(7).toUtf8());
  } else if (address.startsWith("file:", Qt::CaseInsensitive)) {
    path = QUrl::fromPercentEncoding(address.mid(5).toUtf8());
  } else {
    path = address;
  }
  if (!path.startsWith('/')) return std::nullopt;
  return std::filesystem::path(path.toStdString()).lexically_normal();
}

QString LocationOf(const QUrl& url) {
  if (url.scheme() == QLatin1String(kLocalSchemeName)) return "file://" + url.path();
  return url.toString();
}

void LocalScheme::SetFolders(std::vector<std::filesystem::path> folders) { folders_ = std::move(folders); }

void LocalScheme::requestStarted(QWebEngineUrlRequestJob* job) {
  const std::optional<std::filesystem::path> file = LocalFileOf(job->requestUrl().toString());
  // The reader's own loads have no initiator; its pages load their images and links.
  const QUrl initiator = job->initiator();
  const bool fromReader = initiator.isEmpty() || initiator.scheme() == QLatin1String(kLocalSchemeName);
  if (!fromReader || !file || !InsideAnyFolder(*file, folders_))
    return job->fail(QWebEngineUrlRequestJob::RequestDenied);
  if (!std::filesystem::is_regular_file(*file)) return job->fail(QWebEngineUrlRequestJob::UrlNotFound);
  const std::uint64_t request = nextRequest_++;
  rendering_.emplace(request, job);
  renderers_.start([this, request, file = *file, folders = folders_] {
    const LocalPage page = RenderLocalPage(file, folders);
    QMetaObject::invokeMethod(
        this, [this, request, page] { Reply(request, page); }, Qt::QueuedConnection);
  });
}

void LocalScheme::Reply(std::uint64_t request, const LocalPage& page) {
  const auto found = rendering_.find(request);
  if (found == rendering_.end()) return;
  const QPointer<QWebEngineUrlRequestJob> job = found->second;
  rendering_.erase(found);
  if (!job) return;  // the engine no longer wants the page
  auto* body = new QBuffer(job);
  body->setData(QByteArray::fromStdString(page.body));
  const QByteArray type =
      page.mimeType == "text/html" ? QByteArray("text/html;charset=utf-8") : QByteArray::fromStdString(page.mimeType);
  job->reply(type, body);
}

}  // namespace wendrel::app
