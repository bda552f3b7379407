// The parser's input stack: documents, external entities and entity replacement texts.

#include <algorithm>
#include <cstring>

#include "xml/char_conversions_detail.h"
#include "xml/char_filters.h"
#include "xml/exceptions.h"
#include "xml/messages.h"
#include "xml/parser_run_detail.h"

namespace wendrel::xml::detail {

// context_ reads data_.context after data_ has taken the data source over, which relies on data_
// being declared before context_.
Source::Source(Kind kind, TXpDataSource data) : kind_(kind), data_(std::move(data)), context_(data_.context) {}

Source::Source(Kind kind, std::u16string text, const EntityInfo* entity)
    : kind_(kind), text_(std::move(text)), entity_(entity) {}

// Answers one character from the filter, or decodes one from the entity's UTF-16 text, answering
// kEnd once either is exhausted.
char32_t Source::ReadRaw() {
  if (data_.filter) {
    // The filter answers U+0001 only at the end (XML text never holds it); lines and columns are
    // counted here, so the filter's own counting is not needed.
    const char32_t c = data_.filter->ReadChar();
    return c == kXpEndOfInput ? kEnd : c;
  }
  if (textPos_ >= text_.size()) return kEnd;
  const char16_t unit = text_[textPos_++];
  // A high surrogate followed by a low one forms one character: D83D DE00 gives 0x10000 + (0x3D <<
  // 10) + 0x200 = 0x1F600; an unpaired surrogate is answered as the unit it is.
  if (unit >= 0xD800 && unit <= 0xDBFF && textPos_ < text_.size()) {
    const char16_t low = text_[textPos_];
    if (low >= 0xDC00 && low <= 0xDFFF) {
      ++textPos_;
      return 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (low - 0xDC00);
    }
  }
  return unit;
}

void Source::Fill(unsigned n) {
  // When n characters from head_ would run past the array, the valid ones move to the front: head_
  // 250, count_ 3 and n 10 give 260 > 256, so ahead_[250..252] move to 0..2.
  if (head_ + n > kAhead) {
    std::copy(ahead_ + head_, ahead_ + head_ + count_, ahead_);
    head_ = 0;
  } else if (count_ == 0) {
    head_ = 0;
  }
  while (count_ < n) {
    const unsigned tail = head_ + count_;
    // Once the end is met it stays in the look-ahead; nothing more is read.
    if (count_ > 0 && ahead_[tail - 1] == kEnd) {
      ahead_[tail] = kEnd;
      ++count_;
    } else {
      try {
        // A run may bring more than n characters; the loop only ensures at least n.
        count_ += ReadRun(tail);
      } catch (const EXpFilterError& error) {
        RaiseAtBadBytes(error);
      }
    }
  }
}

void Source::AppendRun(std::u16string& text, const char32_t* run, unsigned n, bool wide) {
  if (wide) {
    // Characters beyond U+FFFF take two units each.
    for (unsigned i = 0; i < n; ++i) XpAppendUcs4(text, run[i]);
    return;
  }
  // Every character here is below U+10000, so the 16-bit narrowing below is exact.
  const std::size_t size = text.size();
  text.resize(size + n);
  char16_t* out = text.data() + size;
  // Eight characters at a time, narrowed in vector registers.
  using Wide = char32_t __attribute__((vector_size(32)));
  using Narrow = char16_t __attribute__((vector_size(16)));
  unsigned i = 0;
  for (; i + 8 <= n; i += 8) {
    Wide block;
    std::memcpy(&block, run + i, sizeof block);
    const Narrow narrow = __builtin_convertvector(block, Narrow);
    std::memcpy(out + i, &narrow, sizeof narrow);
  }
  for (; i < n; ++i) out[i] = static_cast<char16_t>(run[i]);
}

void Source::RaiseAtBadBytes(const EXpFilterError& error) const {
  // The filter counts nothing itself: the bad bytes stand after what is read ahead of the grammar.
  int line = line_;
  int column = column_;
  for (unsigned i = head_; i < head_ + count_; ++i) {
    if (ahead_[i] == U'\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  throw EXpFilterError(error.StreamPos(), line, column, error.Reason());
}

unsigned Source::ReadRun(unsigned tail) {
  // The run is bounded by the free space after tail, so it never writes past ahead_.
  const unsigned room = kAhead - tail;
  if (data_.filter) {
    const auto read = static_cast<unsigned>(data_.filter->ReadAsciiRun(ahead_ + tail, room));
    // No ASCII run was available (non-ASCII text or the end), so one character is decoded through
    // ReadRaw.
    if (read > 0) return read;
  } else {
    // Entity text: units outside the surrogates are characters of their own.
    unsigned read = 0;
    while (read < room && textPos_ < text_.size()) {
      const char16_t unit = text_[textPos_];
      // Surrogates go through ReadRaw, which pairs them into one character.
      if (unit >= 0xD800 && unit <= 0xDFFF) break;
      ahead_[tail + read++] = unit;
      ++textPos_;
    }
    if (read > 0) return read;
  }
  ahead_[tail] = ReadRaw();
  return 1;
}

// Compares case-insensitively for ASCII letters only, so "ISO-8859-1" and "Latin1" both match the
// lowercase names.
void Source::SetEncoding(std::u16string_view name) {
  if (!data_.filter) return;
  auto is = [&](std::u16string_view known) {
    if (name.size() != known.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
      char16_t c = name[i];
      if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
      if (c != known[i]) return false;
    }
    return true;
  };
  // Other names keep the encoding found from the byte-order mark (UTF-8 without one).
  if (is(u"iso-8859-1") || is(u"latin1")) {
    data_.filter->SetFormat(sfISO88591);
  } else if (is(u"windows-1252") || is(u"cp1252")) {
    data_.filter->SetFormat(sfWindows1252);
  }
}

void Source::SettleFormat() {
  if (data_.filter) data_.filter->SettleFormat();
}

TXpStreamFormat Source::Format() const { return data_.filter ? data_.filter->Format() : sfUTF8; }

std::u16string Source::Url() const {
  // Entity text has no location of its own, even when Push has given it an inherited context.
  if (kind_ == EntityText || !context_) return {};
  return context_->GetFullName();
}

void ParseRun::Push(std::unique_ptr<Source> source) {
  // The limit counts every level, the document included, and is checked before the push, so Fail
  // reports the position in the source that made the reference.
  if (sources_.size() >= static_cast<std::size_t>(TXpParser::kMaxEntityNesting)) {
    Fail(std::u16string(kEntitiesTooDeep) + XpFormat(u"%d", {std::int64_t{TXpParser::kMaxEntityNesting}}));
  }
  // A source without a context takes the nearest one below, so relative system ids inside it
  // resolve against the input that holds it.
  if (!source->context()) source->InheritContext(BaseContext());
  sources_.push_back(std::move(source));
  cur_ = sources_.back().get();
}

void ParseRun::Pop() {
  sources_.pop_back();
  // The source below becomes current again, continuing from the look-ahead it kept.
  cur_ = sources_.back().get();
}

bool ParseRun::InEntityText(const EntityInfo* entity) const {
  for (const auto& source : sources_) {
    if (source->entity() == entity) return true;
  }
  return false;
}

std::shared_ptr<const TXpBaseDirContext> ParseRun::BaseContext() const {
  // Searches from the top of the stack down, answering the innermost source that has a context, or
  // nullptr if none has.
  for (auto it = sources_.rbegin(); it != sources_.rend(); ++it) {
    if ((*it)->context()) return (*it)->context();
  }
  return nullptr;
}

void ParseRun::CountExpansion(std::size_t units) {
  // The total accumulates over the whole parse, not per entity, and only a total strictly above
  // the limit fails.
  expanded_ += units;
  if (expanded_ > TXpParser::kMaxEntityExpansion)
    Fail(std::u16string(kExpansionLimit) +
         XpFormat(u"%d", {static_cast<std::int64_t>(TXpParser::kMaxEntityExpansion)}));
}

std::unique_ptr<Source> ParseRun::OpenExternal(Source::Kind kind, const std::u16string& systemId,
                                               const std::shared_ptr<const TXpBaseDirContext>& base) {
  TXpLoadSettings settings;
  settings.bufferSize = parser_.BufferSize;
  settings.userName = parser_.UserName;
  settings.password = parser_.Password;
  settings.tempFiles = &parser_.tempFiles_;
  auto source = std::make_unique<Source>(kind, LoadDataSource(base.get(), systemId, settings, parser_.errors_));
  // Marks the source so that its markup declarations may hold parameter-entity references.
  source->external = true;
  return source;
}

std::u16string ParseRun::CurrentUrl() const { return cur_ ? cur_->Url() : std::u16string(); }

void ParseRun::Fail(std::u16string message) {
  // The position is that of the current source, so an error inside entity text reports the line
  // and column within that text.
  throw EXpParserError(cur_->line(), cur_->column(), cur_->Url(), std::move(message));
}

}  // namespace wendrel::xml::detail
