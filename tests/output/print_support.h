#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "output/canvas_detail.h"
#include "output/filter_print.h"
#include "output/register.h"
#include "tests/support/temp_folder.h"
#include "xml/utf8_text.h"

namespace wendrel::output::test {

// A4 portrait as the default printer reports it.
inline TXpPaper A4Paper() { return PaperOf("iso_a4_210x297mm", 0, 0, "3"); }

// A word of a printed page as pdftotext reads it back, in page-bitmap pixels at 96 dpi.
struct PrintedWord {
  int Page;
  std::string Text;
  double Left, Top, Right, Bottom;
};

// A print filter on A4 paper, fed an XSL-FO (or plain) document, whose pages are printed into a PDF file and
// read back word by word.
struct PrintedDocument {
  TXpFilterPrint Filter;
  std::vector<PrintedWord> Words;
  int PageCount = 0;
  std::string Error;

  explicit PrintedDocument(TXpPaper paper = A4Paper()) {
    XpRegisterOutput();
    Filter.ReadPaper = [paper] { return paper; };
  }

  bool Render(const std::string& document) {
    const std::u16string text = u"\uFEFF" + xml::XpFromUtf8(document);
    if (!Filter.RenderMemory(text.data(), text.size() * sizeof(char16_t))) {
      Error = "not rendered";
      return false;
    }
    return Print();
  }

  // Prints every page as a host would and reads the PDF back.
  bool Print() {
    const testsupport::TempFolder folder;
    const auto pdf = (folder / "pages.pdf").string();
    {
      auto canvas = TXpCanvas::ForPdf(pdf, Filter.BitmapWidth(), Filter.BitmapHeight(), 96);
      for (int page = 1; page <= Filter.PageCount(); ++page) {
        Filter.RenderPage(page, canvas.get());
        canvas->NextPage();
      }
    }
    const auto html = (folder / "pages.html").string();
    const std::string command = "pdftotext -bbox '" + pdf + "' '" + html + "' 2>&1";
    if (std::system(command.c_str()) != 0) {
      Error = "pdftotext failed";
      return false;
    }
    ReadWords(html);
    return true;
  }

  std::string Text() const {
    std::string text;
    for (const auto& word : Words) text += (text.empty() ? "" : " ") + word.Text;
    return text;
  }

 private:
  void ReadWords(const std::string& file) {
    std::FILE* in = std::fopen(file.c_str(), "r");
    std::string content;
    char buffer[4096];
    for (std::size_t n; in && (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) content.append(buffer, n);
    if (in) std::fclose(in);
    static const std::regex token(
        R"re(<page |<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re");
    constexpr double kPixelsPerPoint = 96.0 / 72;
    Words.clear();
    PageCount = 0;
    for (std::sregex_iterator it(content.begin(), content.end(), token), end; it != end; ++it) {
      if ((*it)[1].length() == 0) {
        ++PageCount;
        continue;
      }
      Words.push_back({PageCount, Unescape((*it)[5]), std::stod((*it)[1]) * kPixelsPerPoint,
                       std::stod((*it)[2]) * kPixelsPerPoint, std::stod((*it)[3]) * kPixelsPerPoint,
                       std::stod((*it)[4]) * kPixelsPerPoint});
    }
    // Reading order: by page, line and x, whatever columns pdftotext sees.
    std::stable_sort(Words.begin(), Words.end(), [](const PrintedWord& a, const PrintedWord& b) {
      if (a.Page != b.Page) return a.Page < b.Page;
      if (std::abs(a.Top - b.Top) > 2) return a.Top < b.Top;
      return a.Left < b.Left;
    });
  }
  static std::string Unescape(std::string text) {
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"&lt;", "<"},
                                   {"&gt;", ">"},
                                   {"&quot;", "\""},
                                   {"&apos;", "'"},
                                   {"&amp;", "&"}}) {
      for (std::size_t at; (at = text.find(from)) != std::string::npos;) text.replace(at, from.size(), to);
    }
    return text;
  }
};

// An XSL-FO document of one page sequence on an A4 master with 20mm margins; body goes into the flow.
inline std::string FoDocument(const std::string& body, const std::string& regions = "",
                              const std::string& staticContent = "") {
  return "<fo:root xmlns:fo='http://www.w3.org/1999/XSL/Format'><fo:layout-master-set>"
         "<fo:simple-page-master master-name='A4' page-width='210mm' page-height='297mm' margin-top='20mm' "
         "margin-bottom='20mm' margin-left='20mm' margin-right='20mm'><fo:region-body/>" +
         regions + "</fo:simple-page-master></fo:layout-master-set><fo:page-sequence master-name='A4'>" +
         staticContent + "<fo:flow flow-name='xsl-region-body'>" + body + "</fo:flow></fo:page-sequence></fo:root>";
}

// count words "w1 w2 ..." numbered from first.
inline std::string NumberedWords(int count, int first = 1) {
  std::string text;
  for (int i = first; i < first + count; ++i) text += (i > first ? " w" : "w") + std::to_string(i);
  return text;
}

}  // namespace wendrel::output::test
