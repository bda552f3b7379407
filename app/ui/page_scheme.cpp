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

// The path goes over as the address writes it and comes back fully escaped, so that a "%", "#" or "?" of a
// file name is never taken for an escape, a fragment or a query on the way.
QUrl LocalSchemeUrl(const LocalAddress& address) {
  QUrl url;
  url.setScheme(kLocalSchemeName);
  url.setPath(QString::fromStdString(address.EncodedPath()), QUrl::TolerantMode);
  return url;
}

std::optional<LocalAddress> LocalAddressOf(const QUrl& url) {
  if (url.scheme() != QLatin1String(kLocalSchemeName)) return std::nullopt;
  return LocalAddress::FromEncodedPath(url.path(QUrl::FullyEncoded).toStdString());
}

QString LocationOf(const QUrl& url) {
  if (const std::optional<LocalAddress> address = LocalAddressOf(url)) return QString::fromStdString(address->Text());
  return url.toString();
}

void LocalScheme::SetFolders(std::vector<std::filesystem::path> folders) { folders_ = std::move(folders); }

void LocalScheme::requestStarted(QWebEngineUrlRequestJob* job) {
  const std::optional<LocalAddress> address = LocalAddressOf(job->requestUrl());
  // The reader's own loads have no initiator; its pages load their images and links.
  const QUrl initiator = job->initiator();
  const bool fromReader = initiator.isEmpty() || initiator.scheme() == QLatin1String(kLocalSchemeName);
  if (!fromReader || !address || !InsideAnyFolder(address->File(), folders_))
    return job->fail(QWebEngineUrlRequestJob::RequestDenied);
  if (!std::filesystem::is_regular_file(address->File())) return job->fail(QWebEngineUrlRequestJob::UrlNotFound);
  const std::uint64_t request = nextRequest_++;
  rendering_.emplace(request, job);
  renderers_.start([this, request, file = address->File(), folders = folders_] {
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
