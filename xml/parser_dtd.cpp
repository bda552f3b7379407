// The document type declaration: internal and external subsets, markup declarations, parameter
// entities and conditional sections.

#include <algorithm>
#include <array>

#include "xml/char_classes_detail.h"
#include "xml/messages.h"
#include "xml/parser_run_detail.h"

namespace wendrel::xml::detail {

namespace {

// Decides whether the character after a "%" can begin a name. ASCII letters, "_" and ":" are
// tested directly, and only characters from 0x80 up are passed to XpIsNameStartChar. The end
// sentinel kEnd is never accepted. SkipDeclarationSpace relies on this so that the "%" in
// "<!ENTITY % name", which is followed by a blank, is not taken for a reference.
bool IsAsciiNameStart(char32_t c) {
  return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || c == U'_' || c == U':' ||
         (c >= 0x80 && c != kEnd && XpIsNameStartChar(c));
}

// Copies the message text into an owned string so callers can append the offending text to it with
// "+".
std::u16string Message(MessageId id) { return std::u16string(XpMessage(id)); }

// Encodes one code point as UTF-16, giving a surrogate pair above U+FFFF. For U+1F600, c - 0x10000
// is 0xF600. Its top bits 0x3D give 0xD83D, and its low ten bits 0x200 give 0xDE00. kEnd yields an
// empty string, so error messages built at end of input simply end.
std::u16string CharText(char32_t c) {
  std::u16string text;
  if (c != kEnd) {
    if (c < 0x10000) {
      text.push_back(static_cast<char16_t>(c));
    } else {
      text.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      text.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    }
  }
  return text;
}

// Pairs an upper-case ATTLIST type keyword with the attribute type code that LookUpAttributeType
// returns for it.
struct AttributeTypeName {
  std::u16string_view keyword;
  int type;
};
// Attribute types by keyword; looked up without regard to letter case.
constexpr std::array<AttributeTypeName, 9> kAttributeTypes = {{
    {u"CDATA", atCDATA},
    {u"ID", atID},
    {u"IDREF", atIDREF},
    {u"IDREFS", atIDREFS},
    {u"ENTITY", atENTITY},
    {u"ENTITIES", atENTITIES},
    {u"NMTOKEN", atNMTOKEN},
    {u"NMTOKENS", atNMTOKENS},
    {u"NOTATION", atNOTATION},
}};

// Tries each table entry in turn, and first skips entries of a different length so that "ID"
// cannot match the start of "IDREF". Only ASCII a-z in the input is upper-cased, so "idrefs" finds
// IDREFS, while other characters must match exactly. When nothing matches, atUndeclared is
// returned and ParseAttlistDecl reports it as an illegal type.
int LookUpAttributeType(const std::u16string& keyword) {
  for (const AttributeTypeName& entry : kAttributeTypes) {
    if (entry.keyword.size() != keyword.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < keyword.size() && same; ++i) {
      char16_t c = keyword[i];
      if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
      same = c == entry.keyword[i];
    }
    if (same) return entry.type;
  }
  return atUndeclared;
}

// Any character other than "?", "*" or "+", including kEnd, means ocOnce. Callers consume the
// peeked character only when the result differs from ocOnce.
int ParseOccurrenceMark(char32_t c) {
  switch (c) {
    case U'?': return ocOptional;
    case U'*': return ocZeroOrMore;
    case U'+': return ocOneOrMore;
    default: return ocOnce;
  }
}

// Invokes a handler only when one is set, so every parser event is optional. The arguments are
// forwarded unchanged.
template <typename Event, typename... Args>
void Fire(const Event& event, TXpParser& parser, Args&&... args) {
  if (event) event(parser, std::forward<Args>(args)...);
}

}  // namespace

// OnDTDStart fires before the internal subset is read. The external subset is loaded only after
// the internal subset and the closing ">". As a result, internal declarations are seen first, and
// under the first-declaration-binds rule they take precedence. OnDTDEnd and OnDocTypeDecl fire
// last, after any external subset.
void ParseRun::ParseDoctype() {
  RequireWhitespace();
  const std::u16string name = RequireName(MessageId::InvalidElementName);
  const bool spaced = SkipWhitespace();
  std::u16string publicId;
  std::u16string systemId;
  if (Peek() == U'S' || Peek() == U'P') {
    // White space is required before the external ID, but if SkipWhitespace already consumed some,
    // it is not demanded a second time.
    if (!spaced) RequireWhitespace();
    ParseExternalId(publicId, systemId, false);
    SkipWhitespace();
  }
  Fire(parser_.OnDTDStart, parser_, name, publicId, systemId);
  if (Peek() == U'[') {
    Advance();
    ParseDeclarations(DeclarationMode::InternalSubset);
    Advance();  // the "]" that ended the subset
    SkipWhitespace();
  }
  Require(U'>');
  // A system identifier marks the document as having external declarations even when loading is
  // turned off.
  if (!systemId.empty()) {
    hasExternalDeclarations_ = true;
    if (parser_.LoadExternalEntities) LoadExternalSubset(systemId);
  }
  Fire(parser_.OnDTDEnd, parser_);
  Fire(parser_.OnDocTypeDecl, parser_, name, publicId, systemId);
}

// OnDTDExternalStart fires even for an empty system identifier, which then ends the load.
// Otherwise the subset becomes the current source, and its optional text declaration is read
// before its declarations. It is popped once ParseDeclarations returns at its end.
void ParseRun::LoadExternalSubset(std::u16string systemId) {
  Fire(parser_.OnDTDExternalStart, parser_, systemId);
  if (systemId.empty()) return;
  Push(OpenExternal(Source::ExternalSubset, systemId, BaseContext()));
  Fire(parser_.OnDTDExternalLoaded, parser_);
  if (AtXmlDeclaration()) ParseXmlDeclaration(true);
  ParseDeclarations(DeclarationMode::ExternalSubset);
  Pop();
  Fire(parser_.OnDTDExternalEnd, parser_);
}

// Reads declarations until the end that suits the mode: "]" for the internal subset, "]]>" for an
// included section, or end of input for the external subset. base is the source that was current
// on entry. Parameter-entity texts pushed by "%" references between declarations are popped here
// when they run out.
void ParseRun::ParseDeclarations(DeclarationMode mode) {
  const Source* base = cur_;
  for (;;) {
    SkipWhitespace();
    const char32_t c = Peek();
    if (c == kEnd) {
      // An included section may have begun inside a parameter entity's text.
      const bool sectionInEntity =
          mode == DeclarationMode::IncludeSection && sources_.size() > 1 && cur_->kind() != Source::ExternalSubset;
      // When an included section began inside an entity's text, running out of that text does not
      // end the section. The source is popped, and if the pop leaves a source other than base,
      // that source becomes the new base, where the "]]>" is then looked for.
      if (cur_ != base || sectionInEntity) {
        Pop();
        if (cur_ != base && sectionInEntity) base = cur_;
        continue;
      }
      // Only the external subset may simply end. Reaching the end of the internal subset or of an
      // included section without its closing "]" or "]]>" is an error.
      if (mode == DeclarationMode::ExternalSubset) return;
      Fail(Message(MessageId::UnexpectedEndOfFile));
    }
    // A "]" closes the internal subset only at base level, not inside a parameter entity's text.
    if (mode == DeclarationMode::InternalSubset && c == U']' && cur_ == base) return;
    // A lone "]" that does not start "]]>" falls through to ParseMarkupDeclaration, which reports
    // it as an unexpected character.
    if (mode == DeclarationMode::IncludeSection && c == U']' && TryRead("]]>")) return;
    if (c == U'%') {
      Advance();
      ParsePeReferenceBetweenDeclarations();
      continue;
    }
    ParseMarkupDeclaration();
  }
}

// Dispatches on the opening text of the declaration. When nothing matches, up to ten of the
// following code points are quoted in the error, with fewer if the input ends first.
void ParseRun::ParseMarkupDeclaration() {
  if (TryRead("<!ELEMENT")) {
    ParseElementDecl();
  } else if (TryRead("<!ATTLIST")) {
    ParseAttlistDecl();
  } else if (TryRead("<!ENTITY")) {
    ParseEntityDecl();
  } else if (TryRead("<!NOTATION")) {
    ParseNotationDecl();
  } else if (TryRead("<?")) {
    ParseProcessingInstruction();
  } else if (TryRead("<!--")) {
    ParseComment();
  } else if (TryRead("<![")) {
    ParseConditionalSection();
  } else {
    std::u16string found;
    for (unsigned i = 0; i < 10 && PeekAt(i) != kEnd; ++i) found += CharText(PeekAt(i));
    Fail(Message(MessageId::ExpectedMarkupDeclaration) + found);
  }
}

// Skips white space inside a declaration. In the external subset and in external parameter entities
// it also expands parameter-entity references (their text read with a blank on each side) and
// continues past the end of such a text; in the internal subset such a reference is refused.
bool ParseRun::SkipDeclarationSpace() {
  bool skipped = false;
  for (;;) {
    if (SkipWhitespace()) skipped = true;
    const char32_t c = Peek();
    // The end of an entity text that was expanded inside a declaration counts as white space, and
    // popping it lets the declaration continue in the enclosing source.
    if (c == kEnd && cur_->insideDeclaration) {
      Pop();
      skipped = true;
      continue;
    }
    if (c == U'%' && IsAsciiNameStart(PeekAt(1))) {
      if (!cur_->external) Fail(Message(MessageId::ParameterEntityInInternalSubset));
      Advance();
      ExpandPeInDeclaration();
      skipped = true;
      continue;
    }
    return skipped;
  }
}

// If SkipDeclarationSpace consumed nothing, the check is left to RequireWhitespace, which then
// meets the non-space character.
void ParseRun::RequireDeclarationSpace() {
  if (!SkipDeclarationSpace()) RequireWhitespace();
}

// Internal text is pushed with a blank on each side so that it always separates tokens; a text of
// "CDATA" reads as " CDATA ". The expansion is counted at the text's own length. An external
// entity is left unread when loading is off, and the reference is then consumed silently. Either
// way, the new source is marked external, so it may itself contain references. It is also marked
// as inside a declaration, so SkipDeclarationSpace pops it at its end.
void ParseRun::ExpandPeInDeclaration() {
  const EntityInfo* entity = ParsePeReferenceName();
  if (entity == nullptr) return;
  if (entity->kind == EntityInfo::Internal) {
    CountExpansion(entity->text.size());
    Push(std::make_unique<Source>(Source::EntityText, u" " + entity->text + u" ", entity));
  } else {
    if (!parser_.LoadExternalEntities) return;
    auto source = OpenExternal(Source::ExternalEntity, entity->systemId, entity->base);
    source->SetEntity(entity);
    Push(std::move(source));
    if (AtXmlDeclaration()) ParseXmlDeclaration(true);
  }
  cur_->external = true;
  cur_->insideDeclaration = true;
}

// After "%": the name and ";" of a parameter-entity reference. Answers the entity, or null when an
// external one is not to be loaded.
const EntityInfo* ParseRun::ParsePeReferenceName() {
  const std::u16string name = RequireName(MessageId::InvalidXmlName);
  Require(U';');
  // Any parameter-entity reference, internal or external, flags the document as having external
  // declarations.
  hasExternalDeclarations_ = true;
  const EntityInfo* entity = FindParameter(name);
  if (entity == nullptr) Fail(Message(MessageId::UndeclaredEntity) + name);
  // An entity whose text is already open is refused, which stops a parameter entity from expanding
  // into itself directly or through others.
  if (InEntityText(entity)) Fail(Message(MessageId::CircularReference) + name);
  if (entity->kind == EntityInfo::External && !parser_.LoadExternalEntities) return nullptr;
  return entity;
}

// Between declarations, the text is pushed without padding and without the inside-declaration
// mark, so its end is handled by ParseDeclarations. Internal text inherits the referring source's
// external flag, so in the internal subset, references inside the text stay refused.
void ParseRun::ParsePeReferenceBetweenDeclarations() {
  const bool external = cur_->external;
  const EntityInfo* entity = ParsePeReferenceName();
  if (entity == nullptr) return;
  if (entity->kind == EntityInfo::Internal) {
    CountExpansion(entity->text.size());
    Push(std::make_unique<Source>(Source::EntityText, entity->text, entity));
    cur_->external = external;
  } else {
    auto source = OpenExternal(Source::ExternalEntity, entity->systemId, entity->base);
    source->SetEntity(entity);
    Push(std::move(source));
    if (AtXmlDeclaration()) ParseXmlDeclaration(true);
  }
}

// After "SYSTEM", one quoted literal is read. After "PUBLIC", every character is first checked
// with XpIsPubidChar. Runs of space, CR and LF are then collapsed to one space, and leading and
// trailing ones are dropped. For example, "  -//A  B\n " becomes "-//A B". For notations (notation
// true), the system literal may be left out, in which case systemId is left as it was.
void ParseRun::ParseExternalId(std::u16string& publicId, std::u16string& systemId, bool notation) {
  if (TryRead("SYSTEM")) {
    RequireDeclarationSpace();
    systemId = ReadQuoted(false);
    return;
  }
  if (!TryRead("PUBLIC")) Fail(Message(MessageId::ExternalModifierMissing) + CharText(Peek()));
  RequireDeclarationSpace();
  const std::u16string literal = ReadQuoted(false);
  for (const char16_t c : literal) {
    if (!XpIsPubidChar(c)) Fail(Message(MessageId::InvalidPublicIdChar) + CharText(c));
  }
  publicId.clear();
  for (const char16_t c : literal) {
    if (c == u' ' || c == u'\r' || c == u'\n') {
      if (!publicId.empty() && publicId.back() != u' ') publicId.push_back(u' ');
    } else {
      publicId.push_back(c);
    }
  }
  if (!publicId.empty() && publicId.back() == u' ') publicId.pop_back();
  const bool spaced = SkipDeclarationSpace();
  const char32_t c = Peek();
  if (notation && c != U'"' && c != U'\'') return;
  if (!spaced) RequireWhitespace();
  systemId = ReadQuoted(false);
}

// model rebuilds the content spec without blanks, so "( #PCDATA | a | b )*" is stored as
// "(#PCDATA|a|b)*". In mixed content, #PCDATA and each name are reported as choice particles. The
// trailing "*" is optional for "(#PCDATA)" alone but required once any name follows.
void ParseRun::ParseElementDecl() {
  RequireDeclarationSpace();
  const std::u16string name = RequireName(MessageId::InvalidElementName);
  RequireDeclarationSpace();
  int contentType = ctUndeclared;
  std::u16string model;
  if (TryRead("EMPTY")) {
    contentType = ctEmpty;
    model = u"EMPTY";
    Fire(parser_.OnDTDElementStart, parser_, name, contentType);
  } else if (TryRead("ANY")) {
    contentType = ctAny;
    model = u"ANY";
    Fire(parser_.OnDTDElementStart, parser_, name, contentType);
  } else if (Peek() == U'(') {
    Advance();
    SkipDeclarationSpace();
    if (TryRead("#PCDATA")) {
      contentType = ctMixed;
      Fire(parser_.OnDTDElementStart, parser_, name, contentType);
      Fire(parser_.OnDTDElementGroupStart, parser_);
      Fire(parser_.OnDTDElementContent, parser_, std::u16string(u"#PCDATA"), int{ocOnce}, int{reChoice});
      model = u"(#PCDATA";
      bool names = false;
      for (;;) {
        SkipDeclarationSpace();
        if (Peek() != U'|') break;
        Advance();
        SkipDeclarationSpace();
        const std::u16string child = RequireName(MessageId::InvalidXmlName);
        model += u"|" + child;
        names = true;
        Fire(parser_.OnDTDElementContent, parser_, child, int{ocOnce}, int{reChoice});
      }
      if (Peek() != U')') Fail(Message(MessageId::BadContentModelSeparator) + CharText(Peek()));
      Advance();
      model += u')';
      int occurrence = ocOnce;
      if (Peek() == U'*') {
        Advance();
        model += u'*';
        occurrence = ocZeroOrMore;
      } else if (names) {
        Fail(Message(MessageId::BadContentModelSeparator) + CharText(Peek()));
      }
      Fire(parser_.OnDTDElementGroupEnd, parser_, occurrence, int{reSequence});
    } else {
      contentType = ctElements;
      Fire(parser_.OnDTDElementStart, parser_, name, contentType);
      Fire(parser_.OnDTDElementGroupStart, parser_);
      const int occurrence = ParseContentGroup(model);
      Fire(parser_.OnDTDElementGroupEnd, parser_, occurrence, int{reSequence});
    }
  } else {
    Fail(Message(MessageId::BadContentModelSeparator) + CharText(Peek()));
  }
  SkipDeclarationSpace();
  Require(U'>');
  // Indexing creates the entry if an ATTLIST came first. Only an entry still at ctUndeclared takes
  // this content model, so a repeated ELEMENT declaration is reported through the events but does
  // not replace the first one.
  ElementInfo& info = elements_[name];
  if (info.contentType == ctUndeclared) {
    info.contentType = contentType;
    info.model = model;
  }
  Fire(parser_.OnDTDElementEnd, parser_, name);
}

// After the "(" of an element-only group: its particles, the ")" and the group's occurrence mark,
// which is answered. Each particle's event carries the separator that follows it.
int ParseRun::ParseContentGroup(std::u16string& model) {
  // The nesting depth is capped at TXpParser::kMaxElementDepth to bound the recursion, and
  // exceeding it is reported at the "(".
  if (++groupDepth_ > TXpParser::kMaxElementDepth) Fail(Message(MessageId::BadContentModelSeparator) + u"(");
  model += u'(';
  // separator stays 0 until the first "," or "|". After that, the other separator fails, so
  // "(a,b|c)" is rejected at the "|".
  char32_t separator = 0;
  for (;;) {
    SkipDeclarationSpace();
    bool group = false;
    std::u16string particle;
    int occurrence = ocOnce;
    if (Peek() == U'(') {
      Advance();
      Fire(parser_.OnDTDElementGroupStart, parser_);
      occurrence = ParseContentGroup(model);
      group = true;
    } else {
      particle = RequireName(MessageId::InvalidXmlName);
      model += particle;
      occurrence = ParseOccurrenceMark(Peek());
      if (occurrence != ocOnce) {
        model += CharText(Peek());
        Advance();
      }
    }
    SkipDeclarationSpace();
    const char32_t c = Peek();
    if (c != U',' && c != U'|' && c != U')') Fail(Message(MessageId::BadContentModelSeparator) + CharText(c));
    if (c != U')') {
      if (separator != 0 && separator != c) Fail(Message(MessageId::BadContentModelSeparator) + CharText(c));
      separator = c;
    }
    // The relation comes from the separator after the particle, so the last particle before ")" is
    // always a sequence. In "(a|b)", a is reported as reChoice and b as reSequence. A nested
    // group's end event carries its own occurrence and this following separator.
    const int relation = c == U'|' ? reChoice : reSequence;
    if (group) {
      Fire(parser_.OnDTDElementGroupEnd, parser_, occurrence, relation);
    } else {
      Fire(parser_.OnDTDElementContent, parser_, particle, occurrence, relation);
    }
    Advance();
    if (c == U')') {
      model += u')';
      const int groupOccurrence = ParseOccurrenceMark(Peek());
      if (groupOccurrence != ocOnce) {
        model += CharText(Peek());
        Advance();
      }
      --groupDepth_;
      return groupOccurrence;
    }
    model += CharText(c);
  }
}

// Indexing creates the element's entry if no ELEMENT declaration has been seen, so attribute
// defaults can be recorded before or without one. Each definition needs white space before it, and
// a ">" ends the list.
void ParseRun::ParseAttlistDecl() {
  RequireDeclarationSpace();
  const std::u16string element = RequireName(MessageId::InvalidElementName);
  Fire(parser_.OnDTDAttlistStart, parser_, element);
  ElementInfo& info = elements_[element];
  for (;;) {
    const bool spaced = SkipDeclarationSpace();
    if (Peek() == U'>') {
      Advance();
      break;
    }
    if (!spaced) RequireWhitespace();
    const std::u16string name = RequireName(MessageId::InvalidXmlName);
    RequireDeclarationSpace();

    int type = atUndeclared;
    std::vector<std::u16string> enumeration;
    // Reads the "|"-separated items up to ")": names for NOTATION, name tokens for an enumeration.
    // The separator is consumed before it is checked, so an error quotes the offending character.
    auto parseList = [&](bool names) {
      for (;;) {
        SkipDeclarationSpace();
        enumeration.push_back(names ? RequireName(MessageId::InvalidXmlName) : ParseNmtoken());
        SkipDeclarationSpace();
        const char32_t c = Peek();
        Advance();
        if (c == U')') return;
        if (c != U'|') Fail(Message(MessageId::BadContentModelSeparator) + CharText(c));
      }
    };
    if (Peek() == U'(') {
      Advance();
      type = atEnumeration;
      parseList(false);
    } else {
      const std::u16string keyword = ParseName();
      type = LookUpAttributeType(keyword);
      if (type == atUndeclared) {
        Fail(Message(MessageId::IllegalAttributeType) + u"(" + keyword + u") in element " + element);
      }
      if (type == atNOTATION) {
        RequireDeclarationSpace();
        Require(U'(');
        parseList(true);
      }
    }
    RequireDeclarationSpace();

    // A "#" default other than #REQUIRED, #IMPLIED or #FIXED fails with its keyword. Otherwise a
    // bare quoted literal is a plain default value. Only #FIXED and plain defaults carry a
    // literal.
    int kind = dkValue;
    std::u16string raw;
    if (TryRead("#REQUIRED")) {
      kind = dkRequired;
    } else if (TryRead("#IMPLIED")) {
      kind = dkImplied;
    } else if (TryRead("#FIXED")) {
      kind = dkFixed;
      RequireDeclarationSpace();
      raw = ReadQuoted(true);
    } else if (Peek() == U'#') {
      Advance();
      Fail(Message(MessageId::IllegalAttributeDefault) + ParseName());
    } else {
      raw = ReadQuoted(true);
    }
    const std::u16string value = NormaliseAttribute(raw, type);
    // Only the first definition of an attribute name is kept for the element. A later duplicate is
    // still reported through the event.
    if (info.attributeIndex.emplace(name, info.attributes.size()).second) {
      info.attributes.push_back(AttributeInfo{name, type, kind, value});
    }
    // The event receives the literal with only its character references expanded, not the value
    // normalised for the type.
    Fire(parser_.OnDTDAttDefinition, parser_, name, type, enumeration, kind, ExpandCharRefs(raw));
  }
  Fire(parser_.OnDTDAttlistEnd, parser_);
}

// The text of a default value as written, its character references replaced.
std::u16string ParseRun::ExpandCharRefs(std::u16string_view raw) {
  std::u16string result;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    // The slice from "&#" through the next ";" is handed to AppendAttributeText, and i jumps to
    // the ";". For "a&#65;b", the slice is "&#65;" (positions 1 to 5), and the loop resumes at
    // "b". General entity references are copied as written.
    if (raw[i] == u'&' && i + 1 < raw.size() && raw[i + 1] == u'#') {
      const std::size_t semicolon = raw.find(u';', i);
      std::u16string one;
      AppendAttributeText(raw.substr(i, semicolon - i + 1), one, 0);
      result += one;
      i = semicolon;
    } else {
      result.push_back(raw[i]);
    }
  }
  return result;
}

void ParseRun::ParseEntityDecl() {
  RequireDeclarationSpace();
  bool parameter = false;
  if (Peek() == U'%') {
    Advance();
    parameter = true;
    RequireDeclarationSpace();
  }
  const std::u16string name = RequireName(MessageId::InvalidXmlName);
  RequireDeclarationSpace();
  EntityInfo info;
  info.parameter = parameter;
  // Records whether the declaration came from an external source, taken from the current source's
  // flag, which parameter-entity expansion also sets.
  info.declaredExternally = cur_->external;
  if (Peek() == U'"' || Peek() == U'\'') {
    info.kind = EntityInfo::Internal;
    info.text = ParseEntityValue();
    Fire(parser_.OnDTDEntityInternal, parser_, parameter, name, info.text);
  } else {
    if (Peek() != U'S' && Peek() != U'P') Fail(Message(MessageId::SystemIdentifierMissing) + u"'" + name + u"'");
    ParseExternalId(info.publicId, info.systemId, false);
    const bool spaced = SkipDeclarationSpace();
    // NDATA needs white space before it and is refused for parameter entities. It makes the entity
    // unparsed and records its notation name.
    if (TryRead("NDATA")) {
      if (!spaced) RequireWhitespace();
      if (parameter) Fail(Message(MessageId::NDataInParameterEntity));
      RequireDeclarationSpace();
      info.notation = RequireName(MessageId::InvalidXmlName);
      info.kind = EntityInfo::Unparsed;
    } else {
      info.kind = EntityInfo::External;
    }
    // The base context is saved so the system identifier can later be resolved against where the
    // declaration was written.
    info.base = BaseContext();
    // Events fire before the table insert, so a redeclared entity is still reported even though
    // the first binding is kept.
    Fire(parser_.OnDTDEntityExternal, parser_, parameter, name, info.publicId, info.systemId, info.notation);
  }
  SkipDeclarationSpace();
  Require(U'>');
  // The first declaration of a name binds; later ones are reported but not kept.
  auto& table = parameter ? parameterEntities_ : generalEntities_;
  table.emplace(name, std::move(info));
}

// An entity's literal value: character references and parameter-entity references replaced,
// general-entity references kept as written.
std::u16string ParseRun::ParseEntityValue() {
  const char32_t quote = Peek();
  Advance();
  // The closing quote counts only in the literal's own source, so quote characters from a
  // parameter entity's text are plain data. Running out of that source means the literal was never
  // closed.
  const Source* start = cur_;
  std::u16string value;
  for (;;) {
    const char32_t c = Peek();
    if (c == kEnd) {
      if (cur_ == start) Fail(std::u16string(kExpectedDelimiter) + CharText(quote));
      Pop();
      continue;
    }
    if (c == quote && cur_ == start) {
      Advance();
      break;
    }
    if (c == U'%') {
      if (!cur_->external) Fail(Message(MessageId::ParameterEntityInInternalSubset));
      Advance();
      const EntityInfo* entity = ParsePeReferenceName();
      if (entity == nullptr) continue;
      if (entity->kind == EntityInfo::Internal) {
        CountExpansion(entity->text.size());
        Push(std::make_unique<Source>(Source::EntityText, entity->text, entity));
      } else {
        auto source = OpenExternal(Source::ExternalEntity, entity->systemId, entity->base);
        source->SetEntity(entity);
        Push(std::move(source));
        if (AtXmlDeclaration()) ParseXmlDeclaration(true);
      }
      // Expanded text is not padded here and is marked external, so references inside it are
      // allowed.
      cur_->external = true;
      continue;
    }
    if (c == U'&') {
      Advance();
      if (Peek() == U'#') {
        Advance();
        // A character reference is decoded now and stored as its UTF-16 text.
        const char32_t ref = ParseCharRef();
        value += CharText(ref);
      } else {
        const std::u16string name = ParseName();
        if (name.empty() || Peek() != U';') Fail(Message(MessageId::InvalidEntityValueChar) + value + u"&" + name);
        Advance();
        // A general entity reference must be a name followed by ";" and is kept verbatim for
        // expansion where the entity is used.
        value += u"&" + name + u";";
      }
      continue;
    }
    CheckChar(c, MessageId::InvalidEntityValueChar);
    value += CharText(c);
    Advance();
  }
  return value;
}

void ParseRun::ParseNotationDecl() {
  RequireDeclarationSpace();
  const std::u16string name = RequireName(MessageId::InvalidXmlName);
  RequireDeclarationSpace();
  std::u16string publicId;
  std::u16string systemId;
  ParseExternalId(publicId, systemId, true);
  // Since either literal may be empty, SYSTEM "" with no public ID leaves both empty and is
  // refused.
  if (publicId.empty() && systemId.empty()) Fail(Message(MessageId::ExternalModifierMissing) + name);
  SkipDeclarationSpace();
  Require(U'>');
  Fire(parser_.OnDTDNotation, parser_, name, publicId, systemId);
}

void ParseRun::ParseConditionalSection() {
  // Conditional sections are accepted only in an external source. OnDTDConditionalStart receives 0
  // for INCLUDE and 1 for IGNORE.
  if (!cur_->external) Fail(Message(MessageId::ConditionalSectionInInternalSubset));
  SkipDeclarationSpace();
  if (TryRead("INCLUDE")) {
    Fire(parser_.OnDTDConditionalStart, parser_, 0);
    SkipDeclarationSpace();
    Require(U'[');
    ParseDeclarations(DeclarationMode::IncludeSection);
  } else if (TryRead("IGNORE")) {
    Fire(parser_.OnDTDConditionalStart, parser_, 1);
    SkipDeclarationSpace();
    Require(U'[');
    // Nested "<![" and "]]>" are counted, so "<![IGNORE[ <![x[ ]]> ]]>" goes from depth 1 to 2,
    // then 1, then 0. The contents are only character-checked, and parameter-entity references are
    // not expanded. End of input here is not popped, so the section must close in the source where
    // it began.
    int depth = 1;
    while (depth > 0) {
      const char32_t c = Peek();
      if (c == kEnd) Fail(Message(MessageId::MalformedIgnoreSection));
      if (c == U'<' && TryRead("<![")) {
        ++depth;
      } else if (c == U']' && TryRead("]]>")) {
        --depth;
      } else {
        CheckChar(c, MessageId::MalformedIgnoreSection);
        Advance();
      }
    }
  } else {
    Fail(Message(MessageId::BadConditionalSectionKeyword));
  }
  Fire(parser_.OnDTDConditionalEnd, parser_);
}

}  // namespace wendrel::xml::detail
