/*
 * Records the events a parser reports as one compact text, so parser tests can compare a whole
 * parse against a single expected string. The EventTrace constructor sets the parser's handlers to
 * lambdas that each build a short token, such as "<a>" for a start tag or "!text" for a comment,
 * and pass it to Add. ParseEvents parses a memory block with a fresh parser. It returns the trace
 * text, or "ERROR: " with the first error line when parsing fails.
 */
#include "tests/xml/parser_events.h"

namespace wendrel::xml::testing {

// The lambdas capture this, so the trace must outlive any parse that can raise events on this
// parser.
EventTrace::EventTrace(TXpParser& p) {
  p.OnProcessingInstruction = [this](TXpParser&, const std::u16string& n, const std::u16string& v) {
    // A processing instruction comes out as "?", its name, then its value in brackets.
    Add("?" + U(n) + "[" + U(v) + "]");
  };
  p.OnComment = [this](TXpParser&, const std::u16string& v) { Add("!" + U(v)); };
  p.OnDTDStart = [this](TXpParser&, const std::u16string& d, const std::u16string& a, const std::u16string& b) {
    Add("DTD(" + U(d) + "," + U(a) + "," + U(b) + ")");
  };
  // The handler receives the external file name as a non-const reference but only records it.
  p.OnDTDExternalStart = [this](TXpParser&, std::u16string& f) { Add("EXT(" + U(f) + ")"); };
  p.OnDTDExternalEnd = [this](TXpParser&) { Add("/EXT"); };
  p.OnDTDEnd = [this](TXpParser&) { Add("/DTD"); };
  // Numeric arguments are recorded as plain decimal numbers.
  p.OnDTDElementStart = [this](TXpParser&, const std::u16string& n, int t) {
    Add("ELEM(" + U(n) + "," + std::to_string(t) + ")");
  };
  p.OnDTDElementGroupStart = [this](TXpParser&) { Add("("); };
  p.OnDTDElementContent = [this](TXpParser&, const std::u16string& n, int o, int r) {
    Add(U(n) + "," + std::to_string(o) + "," + std::to_string(r));
  };
  p.OnDTDElementGroupEnd = [this](TXpParser&, int o, int r) { Add(")" + std::to_string(o) + "," + std::to_string(r)); };
  p.OnDTDElementEnd = [this](TXpParser&, const std::u16string& n) { Add("/ELEM(" + U(n) + ")"); };
  p.OnDTDAttlistStart = [this](TXpParser&, const std::u16string& n) { Add("ATTLIST(" + U(n) + ")"); };
  p.OnDTDAttDefinition = [this](TXpParser&, const std::u16string& n, int t, const std::vector<std::u16string>& e, int k,
                                const std::u16string& v) {
    std::string list;
    // Enumerated values are joined with "|" in the order given.
    for (const auto& item : e) list += (list.empty() ? "" : "|") + U(item);
    Add("ATT(" + U(n) + "," + std::to_string(t) + "," + list + "," + std::to_string(k) + "," + U(v) + ")");
  };
  p.OnDTDAttlistEnd = [this](TXpParser&) { Add("/ATTLIST"); };
  p.OnDTDEntityInternal = [this](TXpParser&, bool pe, const std::u16string& n, const std::u16string& v) {
    // Parameter entities get a leading P so they can be told apart from general ones.
    Add(std::string(pe ? "PENT(" : "ENT(") + U(n) + "," + U(v) + ")");
  };
  p.OnDTDEntityExternal = [this](TXpParser&, bool pe, const std::u16string& n, const std::u16string& a,
                                 const std::u16string& b, const std::u16string& c) {
    Add(std::string(pe ? "PXENT(" : "XENT(") + U(n) + "," + U(a) + "," + U(b) + "," + U(c) + ")");
  };
  p.OnDTDNotation = [this](TXpParser&, const std::u16string& n, const std::u16string& a, const std::u16string& b) {
    Add("NOTATION(" + U(n) + "," + U(a) + "," + U(b) + ")");
  };
  p.OnDTDConditionalStart = [this](TXpParser&, int t) { Add("COND(" + std::to_string(t) + ")"); };
  p.OnDTDConditionalEnd = [this](TXpParser&) { Add("/COND"); };
  p.OnAttribute = [this](TXpParser&, const std::u16string& n, const std::u16string& v, bool s) {
    // The flag picks "@" when true and "@@" when false.
    Add(std::string(s ? "@" : "@@") + U(n) + "=" + U(v));
  };
  p.OnStartElement = [this](TXpParser&, const std::u16string& n) { Add("<" + U(n) + ">"); };
  p.OnEndElement = [this](TXpParser&, const std::u16string& n) { Add("</" + U(n) + ">"); };
  p.OnCharData = [this](TXpParser&, const std::u16string& v) { Add("'" + U(v) + "'"); };
  p.OnCDATASection = [this](TXpParser&, const std::u16string& v) { Add("CDATA[" + U(v) + "]"); };
  // Ignorable white space records only its length, so tests need not spell out the blanks.
  p.OnIgnorableWhitespace = [this](TXpParser&, const std::u16string& v) { Add("WS" + std::to_string(v.size())); };
  // Only the name and the last of the three strings are recorded.
  p.OnNonXMLEntity = [this](TXpParser&, const std::u16string& n, const std::u16string&, const std::u16string&,
                            const std::u16string& c) { Add("NDATA(" + U(n) + "," + U(c) + ")"); };
}

std::string ParseEvents(const std::string& document, bool normalize) {
  TXpParser parser;
  parser.NormalizeData = normalize;
  // Declared after the parser, the trace is destroyed first, after parsing has finished.
  EventTrace trace(parser);
  if (parser.ParseMemory(document.data(), document.size())) return trace.text;
  // Only the first error line is reported.
  return "ERROR: " + XpToUtf8(parser.Errors().front());
}

}  // namespace wendrel::xml::testing
