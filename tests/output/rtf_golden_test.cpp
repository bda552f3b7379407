// Whole RTF documents compared with their golden files, read back by the structural checker, and opened by
// LibreOffice as a real reader: every word must be on the printed pages, and each page the filter made
// must start a printed page. WENDREL_UPDATE_GOLDEN=1 rewrites the golden files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>

#include "platform/file_replace.h"
#include "tests/output/rtf_support.h"
#include "tests/support/rtf_check.h"
#include "tests/support/temp_folder.h"

namespace wendrel::output {
namespace {

namespace fs = std::filesystem;
using test::RootTemplate;

// Both tests use these files: the first compares fresh output with them or rewrites them, and the
// second opens the stored files, not new output.
const fs::path kGolden = fs::path(WENDREL_TEST_SOURCE_DIR) / "data" / "golden";

// Gives the body 0.5in top and bottom margins, gives the header and footer regions 0.5in each with
// the given precedence, and gives the side regions 1in each; FourRegions makes one golden case
// with "false" and one with "true".
std::string Regions(const std::string& precedence) {
  return "<fo:region-body margin-top='0.5in' margin-bottom='0.5in' padding-before='6pt'/>"
         "<fo:region-before extent='0.5in' precedence='" +
         precedence +
         "'/>"
         "<fo:region-after extent='0.5in' precedence='" +
         precedence +
         "'/>"
         "<fo:region-start extent='1in'/><fo:region-end extent='1in'/>";
}

// The tag makes the header, footer and side texts of each page sequence distinct, for example
// HeaderOne and HeaderTwo, so the order and once-only checks can tell the two sequences apart.
std::string StaticContent(const std::string& tag) {
  return "<fo:static-content flow-name='xsl-region-before'><fo:block font-family='Courier New' color='navy'>"
         "Header" +
         tag +
         " page <fo:page-number/></fo:block></fo:static-content>"
         "<fo:static-content flow-name='xsl-region-after'><fo:block text-align='center'>Footer" +
         tag +
         "</fo:block></fo:static-content>"
         "<fo:static-content flow-name='xsl-region-start'><fo:block>Left" +
         tag +
         "</fo:block></fo:static-content>"
         "<fo:static-content flow-name='xsl-region-end'><fo:block>Right" +
         tag + "</fo:block></fo:static-content>";
}

// Builds two page sequences on one master: the first holds a heading, a two-item labelled list and
// a closing block, and the second holds one right-aligned block, so each sequence must open its
// own page (the pageStarts "Opening" and "Second").
std::string FourRegions(const std::string& precedence) {
  return "<fo:root><fo:layout-master-set><fo:simple-page-master master-name='m' page-width='8.5in' "
         "page-height='11in' margin-top='0.5in' margin-bottom='0.5in' margin-left='0.5in' margin-right='0.5in'>" +
         Regions(precedence) +
         "</fo:simple-page-master></fo:layout-master-set>"
         "<fo:page-sequence master-name='m'>" +
         StaticContent("One") +
         "<fo:flow flow-name='xsl-region-body'><fo:block font-size='14pt' font-weight='bold'>Opening</fo:block>"
         "<fo:list-block><fo:list-item><fo:list-item-label><fo:block>1.</fo:block></fo:list-item-label>"
         "<fo:list-item-body><fo:block>Apples</fo:block><fo:block>Pears</fo:block></fo:list-item-body></fo:list-item>"
         "<fo:list-item><fo:list-item-label><fo:block>2.</fo:block></fo:list-item-label>"
         "<fo:list-item-body><fo:block>Plums</fo:block></fo:list-item-body></fo:list-item></fo:list-block>"
         "<fo:block>Closing of the first sequence</fo:block></fo:flow></fo:page-sequence>"
         "<fo:page-sequence master-name='m'>" +
         StaticContent("Two") +
         "<fo:flow flow-name='xsl-region-body'><fo:block text-align='right'>Second sequence</fo:block>"
         "</fo:flow></fo:page-sequence></fo:root>";
}

// Traced with the PageCut rules: One is on page 1, and Two asks for an odd page while already on
// one, so it stays there; Three asks for an even page from page 1 and starts page 2; the odd-page
// break after Four on page 2 sends Five to page 3. This gives the pageStarts One, Three and Five.
std::string ThreePages() {
  return test::FoPage(
      "<fo:block>One</fo:block><fo:block break-before='odd-page'>Two</fo:block>"
      "<fo:block break-before='even-page'>Three</fo:block><fo:block break-after='odd-page'>Four</fo:block>"
      "<fo:block>Five</fo:block>");
}

// For example, (100, 3) gives "w100 w101 w102". Every count used stays below 100, so the hundreds
// digit names the block, and ExpectIndentsAsLaidOut relies on that.
std::string NumberedWords(int first, int count) {
  std::string words;
  for (int i = first; i < first + count; ++i) words += (i > first ? " w" : "w") + std::to_string(i);
  return words;
}

// Letter paper with one-inch margins: a plain block, one indented by 2in on every line, one whose first
// line is indented by 1in, and a plain one again.
std::string Indents() {
  return "<fo:root><fo:layout-master-set><fo:simple-page-master master-name='m' page-width='8.5in' "
         "page-height='11in' margin-top='1in' margin-bottom='1in' margin-left='1in' margin-right='1in'>"
         "<fo:region-body/></fo:simple-page-master></fo:layout-master-set><fo:page-sequence master-name='m'>"
         "<fo:flow flow-name='xsl-region-body'><fo:block>" +
         NumberedWords(100, 40) + "</fo:block><fo:block start-indent='2in'>" + NumberedWords(200, 60) +
         "</fo:block><fo:block text-indent='1in'>" + NumberedWords(300, 60) + "</fo:block><fo:block>" +
         NumberedWords(400, 10) + "</fo:block></fo:flow></fo:page-sequence></fo:root>";
}

// name is both the golden file's name and, with a .pdf extension, the name of the file that
// LibreOffice converts it to.
struct GoldenCase {
  std::string name;
  std::string style;
  std::vector<std::string> words;       // in document order, text boxes of each page before its body
  std::vector<std::string> pageStarts;  // the first body word of each page
};

// Each style goes through RootTemplate; the first case is HTML rather than FO and must come out as
// a single page. The escapes case puts braces and backslashes into both a font name and the text,
// together with é, € and a character outside the 16-bit plane, and expects them back unchanged.
// The indents case lists only the first and last word of each block.
std::vector<GoldenCase> Cases() {
  return {
      {"non_fo_page.rtf",
       RootTemplate("<html><body><h1>Feed title</h1><p>First paragraph with <b>bold</b> words.</p><br/>"
                    "<p>Second line</p><hr/><p>After the rule</p></body></html>"),
       {"Feed", "title", "First", "paragraph", "with", "bold", "words.", "Second", "line", "After", "the", "rule"},
       {"Feed"}},
      {"four_regions.rtf",
       RootTemplate(FourRegions("false")),
       {"HeaderOne", "FooterOne", "LeftOne", "RightOne", "Opening", "1.", "Apples", "Pears", "2.", "Plums", "Closing",
        "HeaderTwo", "FooterTwo", "LeftTwo", "RightTwo", "Second"},
       {"Opening", "Second"}},
      {"four_regions_precedence.rtf",
       RootTemplate(FourRegions("true")),
       {"HeaderOne", "FooterOne", "LeftOne", "RightOne", "Opening", "Apples", "Pears", "Plums", "Closing", "HeaderTwo",
        "FooterTwo", "Second"},
       {"Opening", "Second"}},
      {"three_pages.rtf",
       RootTemplate(ThreePages()),
       {"One", "Two", "Three", "Four", "Five"},
       {"One", "Three", "Five"}},
      {"escapes.rtf",
       RootTemplate(
           test::FoPage("<fo:block font-family='Brace{{x}}\\Font'>{a\\b} \u00E9 \u20AC \U0001F600</fo:block>")),
       {"{a\\b}", "\u00E9", "\u20AC", "\U0001F600"},
       {"{a\\b}"}},
      {"indents.rtf",
       RootTemplate(Indents()),
       {"w100", "w139", "w200", "w259", "w300", "w359", "w400", "w409"},
       {"w100"}},
  };
}

// Each case gets a fresh transformation. The output is compared byte for byte with its golden
// file, read back, and checked for word order, each listed word appearing once, page breaks, and
// page count.
TEST(RtfGolden, DocumentsMatchTheirGoldenFilesAndReadBack) {
  for (const GoldenCase& c : Cases()) {
    test::RtfTransformation run;
    const std::string rtf = run.Run(c.style);
    const fs::path golden = kGolden / c.name;
    // The rewrite happens before the comparison, so in update mode the equality holds and the
    // read-back checks still judge the new output.
    if (std::getenv("WENDREL_UPDATE_GOLDEN")) platform::ReplaceFile(golden, rtf);
    EXPECT_EQ(rtf, platform::ReadFileBytes(golden)) << c.name;
    const wendrel::test::RtfReading reading = wendrel::test::ReadRtf(rtf);
    EXPECT_EQ(reading.Error, "") << c.name;
    EXPECT_EQ(wendrel::test::FirstWordOutOfOrder(reading.Text, c.words), "") << c.name << ": " << reading.Text;
    EXPECT_EQ(wendrel::test::FirstWordNotOnce(reading.Text, c.words), "") << c.name << ": " << reading.Text;
    // n pages are separated by n - 1 breaks, so the reader's break count plus one must equal the
    // filter's page count.
    EXPECT_EQ(reading.PageBreaks + 1, run.Filter.PageCount()) << c.name;
    EXPECT_EQ(run.Filter.PageCount(), static_cast<int32_t>(c.pageStarts.size())) << c.name;
    // A second writing gives the same document.
    EXPECT_EQ(xml::XpToUtf8(run.Filter.GetRTFText()), rtf) << c.name;
  }
}

// Collects the command's standard output until fread returns 0; the exit status is ignored, and if
// popen fails the result is empty, which callers see as no words or zero pages.
std::string Command(const std::string& command) {
  std::string output;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    ::pclose(pipe);
  }
  return output;
}

// A word of a PDF page as pdftotext reads it, in points.
struct PdfWord {
  std::string Text;
  double Left, Top;
};

// pdftotext -bbox writes each word as an element with its box; only the xMin, the yMin and the
// text are kept, and an element written in any other shape does not match and is skipped.
std::vector<PdfWord> PdfWords(const fs::path& pdf) {
  const std::string html = Command("pdftotext -bbox '" + pdf.string() + "' - 2>/dev/null");
  static const std::regex word(
      R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="[0-9.]+" yMax="[0-9.]+">([^<]*)</word>)re");
  std::vector<PdfWord> words;
  for (std::sregex_iterator it(html.begin(), html.end(), word), end; it != end; ++it)
    words.push_back({(*it)[3], std::stod((*it)[1]), std::stod((*it)[2])});
  return words;
}

// Where LibreOffice starts the lines of each block of Indents(): the leftmost word of every line.
void ExpectIndentsAsLaidOut(const fs::path& pdf) {
  // One inch is 72 points, which matches the 1in page margin of Indents().
  constexpr double kMargin = 72;  // points
  const std::vector<PdfWord> words = PdfWords(pdf);
  ASSERT_FALSE(words.empty()) << pdf;
  // For example, "w215" gives 215 / 100 = 2; every word in this PDF has the form "w" plus a
  // number.
  auto block = [](const PdfWord& w) { return std::stoi(w.Text.substr(1)) / 100; };
  // Top is rounded to whole points so that words of one line whose yMin differs slightly share a
  // key; the key holds no page number.
  std::map<std::pair<int, long>, double> lineStarts;  // (block, line top) -> leftmost x
  for (const PdfWord& w : words) {
    auto [at, added] = lineStarts.try_emplace(std::pair{block(w), std::lround(w.Top)}, w.Left);
    if (!added) at->second = std::min(at->second, w.Left);
  }
  // The map is ordered by (block, top), so the first entry of block 3 that the loop meets is its
  // topmost line, the one with the first-line indent.
  int firstOfThird = 0;
  for (const auto& [line, left] : lineStarts) {
    const auto [number, top] = line;
    double expected = kMargin;
    // Block 2 is expected at 72 + 144 = 216pt on every line; the first line of block 3 at 72 + 72
    // = 144pt and its other lines at 72pt.
    if (number == 2) expected += 144;
    if (number == 3 && firstOfThird++ == 0) expected += 72;
    EXPECT_NEAR(left, expected, 2.0) << "block " << number << ", line at " << top;
  }
  // If block 3 had only one line, its unindented lines would go unchecked.
  EXPECT_GT(firstOfThird, 1) << "the block with a first-line indent takes several lines";
}

// Reads the number after the 6-character "Pages:" label, where atoi skips the blanks; the result
// is 0 when the label is missing or pdfinfo failed.
int PdfPageCount(const fs::path& pdf) {
  const std::string info = Command("pdfinfo '" + pdf.string() + "' 2>/dev/null");
  const auto at = info.find("Pages:");
  return at == std::string::npos ? 0 : std::atoi(info.c_str() + at + 6);
}

// Needs soffice, pdftotext and pdfinfo on the path, and converts the golden files on disk, so it
// checks what the first test compared or wrote.
TEST(RtfGolden, LibreOfficeShowsEveryWordAndEveryPage) {
  const testsupport::TempFolder folder;
  std::string files;
  for (const GoldenCase& c : Cases()) files += " '" + (kGolden / c.name).string() + "'";
  // One conversion for all files, with a profile of its own so no user setting plays a part.
  const std::string convert = "soffice -env:UserInstallation=file://" + (folder / "profile").string() +
                              " --headless --convert-to pdf --outdir '" + folder.path().string() + "'" + files +
                              " >/dev/null 2>&1";
  ASSERT_EQ(std::system(convert.c_str()), 0) << convert;
  for (const GoldenCase& c : Cases()) {
    // LibreOffice names each PDF after its input file, with the extension replaced by .pdf.
    const fs::path pdf = folder / fs::path(c.name).replace_extension(".pdf");
    const int pages = PdfPageCount(pdf);
    // The printed document may have more pages than the filter made, but not fewer.
    ASSERT_GE(pages, static_cast<int>(c.pageStarts.size())) << c.name;
    std::vector<std::string> pageTexts;
    std::string all;
    // Pages are extracted one at a time so that page starts can be matched page by page; their
    // concatenation serves the check that every word is present.
    for (int page = 1; page <= pages; ++page) {
      pageTexts.push_back(Command("pdftotext -enc UTF-8 -f " + std::to_string(page) + " -l " + std::to_string(page) +
                                  " '" + pdf.string() + "' -"));
      all += pageTexts.back();
    }
    // Only presence is checked here; order and the once-only rule are checked by the first test.
    for (const std::string& word : c.words) EXPECT_NE(all.find(word), std::string::npos) << c.name << ": " << word;
    if (c.name == "indents.rtf") ExpectIndentsAsLaidOut(pdf);
    // Each page the filter made opens a printed page of its own, in order.
    std::size_t next = 0;
    // The scan only moves forward, and next advances past each match, so each start must be on a
    // later printed page than the one before it and no two starts share a page. find accepts the
    // word anywhere on that page.
    for (const std::string& start : c.pageStarts) {
      while (next < pageTexts.size() && pageTexts[next].find(start) == std::string::npos) ++next;
      EXPECT_LT(next, pageTexts.size()) << c.name << ": no page starts with " << start;
      ++next;
    }
  }
}

}  // namespace
}  // namespace wendrel::output
