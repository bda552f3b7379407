#include "app/browse/page_render.h"

#include <stdexcept>
#include <utility>

#include "app/browse/link_rules.h"
#include "app/store/file_replace.h"
#include "output/filter_html.h"
#include "output/register.h"
#include "platform/text_kit.h"
#include "xml/document.h"
#include "xml/element.h"
#include "xml/obj_model.h"
#include "xml/utf8_text.h"
#include "xml/xpath_select.h"
#include "xslt/xsl_processor.h"

namespace wendrel::app {
namespace {

constexpr std::string_view kXhtmlNamespace = "http://www.w3.org/1999/xhtml";

std::string MimeTypeOf(const std::filesystem::path& file) {
  static const std::pair<std::string_view, std::string_view> kTypes[] = {
      {".gif", "image/gif"},    {".jpg", "image/jpeg"}, {".jpeg", "image/jpeg"}, {".png", "image/png"},
      {".ico", "image/x-icon"}, {".css", "text/css"},   {".htm", "text/html"},   {".html", "text/html"},
      {".xml", "text/xml"},     {".xsl", "text/xml"},   {".txt", "text/plain"},
  };
  const std::string extension = platform::LowerCase(file.extension().string());
  for (const auto& [known, type] : kTypes)
    if (extension == known) return std::string(type);
  return "application/octet-stream";
}

// The href of the first xml-stylesheet instruction; empty when there is none.
std::u16string StyleSheetHref(const xml::TXpObjModel& page) {
  const xml::TXpNodeList& instructions = page.StyleSheetInstructions();
  if (instructions.GetLength() == 0) return {};
  const std::u16string data = instructions.Item(0)->NodeValue();
  const std::size_t at = data.find(u"href");
  if (at == std::u16string::npos) return {};
  std::size_t i = at + 4;
  while (i < data.size() && (data[i] == u' ' || data[i] == u'=')) ++i;
  if (i >= data.size() || (data[i] != u'"' && data[i] != u'\'')) return {};
  const std::size_t close = data.find(data[i], i + 1);
  if (close == std::u16string::npos) return {};
  return data.substr(i + 1, close - i - 1);
}

// The sheet must lie beside the page: a plain file name, never an address or a path elsewhere, nor a link
// to a file outside the folders.
std::filesystem::path SheetBeside(const std::filesystem::path& page, const std::u16string& href,
                                  const std::vector<std::filesystem::path>& folders) {
  const std::string name = xml::XpToUtf8(href);
  const std::filesystem::path sheet = page.parent_path() / name;
  if (name.empty() || name == "." || name == ".." || name.find_first_of("/\\:") != std::string::npos ||
      !InsideAnyFolder(sheet, folders))
    throw std::runtime_error("The style sheet \"" + name + "\" is not a file beside the page.");
  return sheet;
}

std::string TransformedPage(xml::TXpObjModel& source, const std::filesystem::path& sheet,
                            const std::vector<std::filesystem::path>& folders) {
  output::XpRegisterOutput();
  // The html method whatever the sheet says: written as XML, an empty <strong/> would embolden the rest.
  output::TXpFilterHTML filter;
  filter.FormattedOutput = false;
  filter.XmlValidHtml = false;
  xslt::TXpXSLProcessor processor;
  processor.RaiseErrors = false;
  processor.XmlObjModel = &source;
  processor.SetFilter(&filter);
  // The sheet reads what the page could show: local files of the folders, nothing from the network.
  processor.MayRead = [&folders](const std::u16string& location) {
    const std::string path = xml::XpToUtf8(location);
    return path.starts_with('/') && InsideAnyFolder(path, folders);
  };
  processor.SetStyleURL(xml::XpFromUtf8(sheet.string()));
  if (!processor.HasStyle()) throw std::runtime_error("The style sheet " + sheet.string() + " could not be loaded.");
  if (!processor.ApplyStyle()) throw std::runtime_error(xml::XpToUtf8(processor.Errors().front()));
  xslt::TXpFilterBase* result = processor.Filter();
  if (!result || result->Kind() != xslt::TXpFilterKind::HTML)
    throw std::runtime_error("The style sheet did not produce an HTML page.");
  return WithSecurityPolicy(xml::XpToUtf8(static_cast<output::TXpFilterHTML*>(result)->HTMLText()));
}

bool IsXhtmlPage(const xml::TXpObjModel& page) {
  const xml::TXpElement* html = page.Document().GetDocumentElement();
  return html && xml::XpToUtf8(html->GetNamespaceURI()) == kXhtmlNamespace;
}

// An XHTML page with a meta element carrying the policy first in its head (a head is made when it has
// none), written as UTF-8 without the XML declaration, whose encoding no longer holds.
std::string XhtmlWithSecurityPolicy(xml::TXpObjModel& page) {
  xml::TXpDocument& document = page.Document();
  xml::TXpElement* html = document.GetDocumentElement();
  const std::u16string prefix = html->GetPrefix().empty() ? u"" : html->GetPrefix() + u":";
  xml::TXpNode* head = nullptr;
  for (const auto& child : html->ChildNodes()) {
    if (child->NodeType() == xml::ELEMENT_NODE && child->GetLocalName() == u"head" &&
        xml::XpToUtf8(child->GetNamespaceURI()) == kXhtmlNamespace) {
      head = child.get();
      break;
    }
  }
  if (!head) head = html->InsertBefore(document.CreateElement(prefix + u"head"), html->GetFirstChild());
  xml::Ref<xml::TXpElement> meta = document.CreateElement(prefix + u"meta");
  meta->SetAttribute(u"http-equiv", u"Content-Security-Policy");
  meta->SetAttribute(u"content", xml::XpFromUtf8(kPageSecurityPolicy));
  head->InsertBefore(meta, head->GetFirstChild());
  std::u16string text = page.XmlDocument();
  if (text.starts_with(u"\uFEFF")) text.erase(0, 1);
  if (text.starts_with(u"<?xml ")) text.erase(0, text.find(u"?>") + 2);
  text.erase(0, text.find_first_not_of(u" \t\r\n"));
  return xml::XpToUtf8(text);
}

// An XML page without a sheet: as it is, unless the browser would run something of it, which takes the
// XHTML namespace. An XHTML page then gets the policy in its head; anything else (XHTML inside other XML, a
// page that does not parse) is shown as text.
LocalPage UnstyledXmlPage(xml::TXpObjModel* page, std::string bytes) {
  if (page && IsXhtmlPage(*page)) return {"text/xml", XhtmlWithSecurityPolicy(*page)};
  const bool namesXhtml =
      page ? xml::SelectBoolean(page->Document(), u"//*[namespace-uri() = 'http://www.w3.org/1999/xhtml']")
           : bytes.find(kXhtmlNamespace) != std::string::npos;
  return {namesXhtml ? "text/plain" : "text/xml", std::move(bytes)};
}

LocalPage ErrorPage(const std::filesystem::path& file, std::string_view message) {
  return {"text/html",
          WithSecurityPolicy("<html><head><title>Wendrel</title></head><body><p>" +
                             platform::EscapeMarkup(file.string(), platform::kTextMarkupAndGt) + "</p><p>" +
                             platform::EscapeMarkup(message, platform::kTextMarkupAndGt) + "</p></body></html>")};
}

}  // namespace

std::string WithSecurityPolicy(std::string html) {
  const std::string meta =
      "<meta http-equiv=\"Content-Security-Policy\" content=\"" + std::string(kPageSecurityPolicy) + "\">";
  std::size_t at = html.size() - platform::TrimStart(html, platform::kAsciiSpace).size();
  static constexpr std::string_view kDocType = "<!doctype";
  if (platform::LowerCase(html.substr(at, kDocType.size())) == kDocType) {
    const std::size_t end = html.find('>', at);
    at = end == std::string_view::npos ? html.size() : end + 1;
  } else {
    at = 0;
  }
  html.insert(at, meta);
  return html;
}

LocalPage RenderLocalPage(const std::filesystem::path& file, const std::vector<std::filesystem::path>& folders) {
  std::string bytes;
  try {
    bytes = ReadFileBytes(file);
  } catch (const std::exception& error) {
    return ErrorPage(file, error.what());
  }
  const std::string type = MimeTypeOf(file);
  if (type == "text/html") return {type, WithSecurityPolicy(std::move(bytes))};
  if (type != "text/xml") return {type, std::move(bytes)};
  try {
    xml::TXpObjModel source;
    source.SetLoadExternalEntities(false);
    // The bytes read above are parsed as the file, which is not read again. A page that does not parse goes
    // as it is: the browser shows what is wrong with it.
    if (!source.LoadMemoryAt(bytes.data(), bytes.size(), xml::XpFromUtf8(file.string())))
      return UnstyledXmlPage(nullptr, std::move(bytes));
    const std::u16string href = StyleSheetHref(source);
    if (href.empty()) return UnstyledXmlPage(&source, std::move(bytes));
    return {"text/html", TransformedPage(source, SheetBeside(file, href, folders), folders)};
  } catch (const std::exception& error) {
    return ErrorPage(file, error.what());
  }
}

}  // namespace wendrel::app
