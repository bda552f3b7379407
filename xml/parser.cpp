/*
 * Drives one parse of an XML document. Each entry point first calls BeginParse, then wraps its
 * input in a TXpDataSource whose filter decodes the bytes, and hands that source to Run. The input
 * can be a located source, a memory block or the caller's stream. Run builds a detail::ParseRun on
 * its own stack and exposes it through run_ only while the parse lasts. Every exception thrown by
 * the grammar or the document events becomes a line of Errors(). Paths collected in tempFiles_
 * during loading are deleted when the parser is destroyed, and inputBuffer_ is reused from one
 * parse to the next.
 */
#include "xml/parser.h"

#include <algorithm>
#include <filesystem>

#include "xml/char_filters.h"
#include "xml/exceptions.h"
#include "xml/messages.h"
#include "xml/parser_run_detail.h"
#include "xml/utf8_text.h"

namespace wendrel::xml {

namespace {

// Predefined entities: declared before every parse, so a DTD cannot redefine them.
struct PredefinedEntity {
  std::u16string_view name;
  std::u16string_view text;
};
// ParseRun copies these into its general entity table marked predefined, so a reference to one of
// them is replaced by its text directly.
constexpr PredefinedEntity kPredefinedEntities[] = {
    {u"amp", u"&"}, {u"lt", u"<"}, {u"gt", u">"}, {u"apos", u"'"}, {u"quot", u"\""},
};

// The input buffer for ParseStream is capped at 2^20 bytes (1,048,576).
constexpr std::int64_t kMaxStreamBuffer = std::int64_t{1} << 20;

// DOM exceptions are reported by their code, the library's own exceptions by their message, and
// anything else by what(), converted from UTF-8.
std::u16string ExceptionText(const std::exception& error) {
  if (const auto* dom = dynamic_cast<const TXpDOMException*>(&error)) {
    return XpFormat(u"DOM exception %d", {static_cast<std::int64_t>(dom->Code())});
  }
  if (const auto* own = dynamic_cast<const EXpException*>(&error)) return own->Message();
  return XpFromUtf8(error.what());
}

}  // namespace

namespace detail {

// The document is the first entry in sources_ and starts out as cur_. Entities pushed later stack
// on top of it.
ParseRun::ParseRun(TXpParser& parser, TXpDataSource document) : parser_(parser) {
  sources_.push_back(std::make_unique<Source>(Source::Document, std::move(document)));
  cur_ = sources_.back().get();
  for (const PredefinedEntity& entity : kPredefinedEntities) {
    EntityInfo& info = generalEntities_[std::u16string(entity.name)];
    info.text = entity.text;
    info.predefined = true;
  }
}

ParseRun::~ParseRun() = default;

}  // namespace detail

TXpParser::TXpParser() = default;

// The error_code overload of remove keeps a missing or locked file from throwing out of the
// destructor.
TXpParser::~TXpParser() {
  for (const std::u16string& name : tempFiles_) {
    std::error_code ignored;
    std::filesystem::remove(XpToUtf8(name), ignored);
  }
}

std::u16string TXpParser::CurrentUrl() const { return run_ != nullptr ? run_->CurrentUrl() : std::u16string(); }

// run_ is non-null only while Run is active, so starting a parse from inside an event handler
// throws. Errors and the standalone flag are reset so that they describe this parse only.
void TXpParser::BeginParse() {
  if (run_ != nullptr) throw EXpException(std::u16string(detail::kAlreadyParsing));
  errors_.clear();
  standalone_ = false;
}

bool TXpParser::ParseDataSource(const std::u16string& source) { return ParseDataSourceRelative(nullptr, source); }

bool TXpParser::ParseDataSourceRelative(const TXpBaseDirContext* context, const std::u16string& source) {
  BeginParse();
  TXpLoadSettings settings;
  settings.bufferSize = BufferSize;
  settings.userName = UserName;
  settings.password = Password;
  // The loader receives pointers to the parser's temporary-file list and input buffer, so both
  // outlive this call.
  settings.tempFiles = &tempFiles_;
  settings.buffer = &inputBuffer_;
  TXpDataSource document;
  try {
    document = LoadDataSource(context, source, settings, errors_);
  } catch (const EXpParserError&) {
    throw;
  } catch (const EXpException& error) {
    errors_.push_back(error.Message());
    throw;
  }
  // These are set only after a successful load, so a failed load leaves the names from the
  // previous parse in place.
  docLocation_ = document.context->Directory();
  docName_ = document.context->FileName();
  documentUrl_ = document.context->GetUrl();
  return Run(std::move(document));
}

bool TXpParser::ParseMemory(const void* data, std::size_t size) { return ParseBlock(data, size, nullptr); }

bool TXpParser::ParseMemoryAt(const void* data, std::size_t size, const std::u16string& location) {
  return ParseBlock(data, size, std::make_shared<TXpDirContext>(nullptr, location));
}

bool TXpParser::ParseBlock(const void* data, std::size_t size, std::shared_ptr<const TXpBaseDirContext> context) {
  BeginParse();
  // With no context, DocLocation, DocName and DocumentUrl are all empty.
  docLocation_ = context ? context->Directory() : std::u16string();
  docName_ = context ? context->FileName() : std::u16string();
  documentUrl_ = context ? context->GetUrl() : std::u16string();
  TXpDataSource document;
  auto stream = std::make_unique<TXpMemoryStream>();
  stream->SetPointer(data, static_cast<std::int64_t>(size));
  document.filter = std::make_unique<TXpInCharFilter>(std::move(stream), BufferSize, &inputBuffer_);
  if (context) document.filter->SetUrl(context->GetFullName());
  document.context = std::move(context);
  return Run(std::move(document));
}

bool TXpParser::ParseStream(TStream& stream) {
  BeginParse();
  docLocation_.clear();
  docName_.clear();
  documentUrl_.clear();
  TXpDataSource document;
  // The buffer is the rest of the stream, within bounds that keep a huge stream from taking its
  // whole size in memory at once.
  const std::int64_t rest = stream.Size() - stream.Position();
  // With BufferSize 8192: a rest of 100 bytes gives 8192, a rest of 50,000 gives 50,000, and a
  // rest of 5,000,000 gives 1,048,576.
  document.filter = std::make_unique<TXpInCharFilter>(
      stream, static_cast<std::int32_t>(std::clamp<std::int64_t>(rest, BufferSize, kMaxStreamBuffer)), &inputBuffer_);
  return Run(std::move(document));
}

// The driver: runs the grammar, records the first error as a line of Errors(), fires OnEndDocument
// on every path and re-raises the error when RaiseErrors is set.
bool TXpParser::Run(TXpDataSource document) {
  // failure is set only when RaiseErrors is on, and it keeps the first exception only.
  std::exception_ptr failure;
  {
    // run lives inside this block so that it is destroyed, and run_ cleared, before any exception
    // is rethrown to the caller.
    detail::ParseRun run(*this, std::move(document));
    run_ = &run;
    auto recordError = [&](std::u16string url, int line, int column, const std::u16string& message) {
      errors_.push_back(XpFormat(MessageId::ErrorListLine,
                                 {url, static_cast<std::int64_t>(line), static_cast<std::int64_t>(column), message}));
      // std::current_exception is valid here because recordError is only ever called from inside a
      // catch handler.
      if (RaiseErrors && !failure) failure = std::current_exception();
    };
    // An EXpParserError carries its own position. An EXpFilterError has no URL. Any other
    // std::exception takes its position from where the run stands at the moment of failure.
    auto guarded = [&](auto&& step) {
      try {
        step();
      } catch (const EXpParserError& error) {
        recordError(error.URL(), error.Line(), error.LinePos(), error.Message());
      } catch (const EXpFilterError& error) {
        recordError(u"<unknown>", error.Line(), error.LinePos(), error.Message());
      } catch (const std::exception& error) {
        recordError(run.CurrentUrl(), run.Line(), run.Column(), ExceptionText(error));
      }
    };
    guarded([&] {
      if (OnStartDocument) OnStartDocument(*this);
      run.ParseDocument();
    });
    // This is a separate guarded step, so OnEndDocument fires even when parsing failed. If both
    // steps fail, two lines are recorded.
    guarded([&] {
      if (OnEndDocument) OnEndDocument(*this);
    });
    inCharSet_ = XpStreamFormatToCharEncoding(run.DocumentFormat());
    run_ = nullptr;
  }
  if (failure) std::rethrow_exception(failure);
  // Returns true only when nothing was recorded, since BeginParse emptied errors_.
  return errors_.empty();
}

}  // namespace wendrel::xml
