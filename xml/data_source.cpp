/*
 * Resolves a source against its parent location, fetches HTTP and FTP sources into a local file,
 * checks that the result is a readable regular file, and wraps it in an input character filter.
 * Downloaded file names go into settings.tempFiles before that check, so their owner also deletes
 * downloads that then fail. The answered source shares its location context, so references met
 * while reading it can resolve against it.
 */
#include "xml/data_source_detail.h"

#include <sys/stat.h>

#include "xml/char_filters.h"
#include "xml/exceptions.h"
#include "xml/messages.h"
#include "xml/net_access.h"
#include "xml/streams.h"
#include "xml/utf8_text.h"

namespace wendrel::xml {

// These special members are defaulted here, where char_filters.h makes TXpInCharFilter complete,
// so that the unique_ptr member can be destroyed.
TXpDataSource::TXpDataSource() = default;
TXpDataSource::TXpDataSource(TXpDataSource&&) noexcept = default;
TXpDataSource& TXpDataSource::operator=(TXpDataSource&&) noexcept = default;
TXpDataSource::~TXpDataSource() = default;

namespace {

// Only regular files are read: a device, a FIFO or a directory never blocks or feeds a load. An
// empty download counts as a failed one.
bool IsReadableFile(const std::u16string& name, bool download) {
  // stat follows symbolic links, so a link to a regular file is accepted.
  struct stat info {};
  return ::stat(XpToUtf8(name).c_str(), &info) == 0 && S_ISREG(info.st_mode) && (!download || info.st_size > 0);
}

// errors gets the source as written, while the exception quotes the resolved name: "a.xml" under
// "/docs/" gives a.xml in errors and '/docs/a.xml' in the message.
[[noreturn]] void RaiseNotFound(const std::u16string& source, const std::u16string& fullName,
                                std::vector<std::u16string>& errors) {
  errors.push_back(XpFormat(MessageId::FileNotFound, {source}));
  throw EXpParserError(0, 0, source, XpFormat(MessageId::FileNotFound, {u"'" + fullName + u"'"}));
}

}  // namespace

TXpDataSource LoadDataSource(const TXpBaseDirContext* parent, const std::u16string& source,
                             const TXpLoadSettings& settings, std::vector<std::u16string>& errors) {
  auto context = std::make_shared<TXpDirContext>(parent, source);
  std::u16string fileName;
  switch (context->Kind()) {
    case TXpLocationKind::Local: fileName = context->GetFullName(); break;
    case TXpLocationKind::Http: fileName = XpGetHttpFile(context->GetUrl(), errors); break;
    case TXpLocationKind::Ftp:
      fileName = XpGetFtpFile(context->GetUrl(), settings.userName, settings.password, errors);
      break;
  }
  // Recorded before the readability check, so an empty download is still listed for deletion.
  if (context->IsInternet() && !fileName.empty() && settings.tempFiles != nullptr) {
    settings.tempFiles->push_back(fileName);
  }
  // An empty name means the fetch produced no file; the fetch functions may already have added
  // their own lines to errors.
  if (fileName.empty() || !IsReadableFile(fileName, context->IsInternet()))
    RaiseNotFound(source, context->GetFullName(), errors);

  TXpDataSource result;
  result.context = context;
  result.filter = std::make_unique<TXpInCharFilter>(std::make_unique<TXpFileStream>(fileName, fmOpenRead),
                                                    settings.bufferSize, settings.buffer);
  // The filter's URL is the resolved full name, which has no scheme for HTTP and FTP.
  result.filter->SetUrl(result.context ? result.context->GetFullName() : fileName);
  return result;
}

}  // namespace wendrel::xml
