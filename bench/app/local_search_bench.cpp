// Local search over 1,000 article files of 20 items each, beside libxslt (in this process) walking the same
// files with document() and contains() and copying the hits into one page, the two taking turns. The Ratio
// counter is our time over libxslt's (below 1: faster). The files are written once in English and once in
// Russian, whose text is folded outside ASCII; libxslt translates the alphabet of each.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "app/feed/clock.h"
#include "app/feed/feed_dates.h"
#include "app/feed/local_file_names.h"
#include "app/store/file_replace.h"
#include "app/store/local_search.h"
#include "bench/support/libxslt_comparison.h"
#include "bench/support/work_files.h"
#include "xml/utf8_text.h"

namespace wendrel::app {
namespace {

constexpr int kFiles = 1000;
constexpr int kItemsPerFile = 20;

// The words of one language's files: the items are titled "<story> <n> <about> <kernel or desktop>", and
// the search asks for "<story> 7 <kernel>" (the first word capitalised as the titles write it).
struct Language {
  std::string_view folder;
  std::string_view story, about, kernel, desktop, paragraph, summary;
  std::string_view lowerStory;    // the story word in small letters, as the sheet looks for it
  std::string_view upper, lower;  // the alphabet the sheet translates
};

constexpr Language kEnglish{"english",
                            "Story",
                            "about the Linux",
                            "kernel",
                            "desktop",
                            "A paragraph about story",
                            ", long enough to look like a real summary of a real article.",
                            "story",
                            "ABCDEFGHIJKLMNOPQRSTUVWXYZ",
                            "abcdefghijklmnopqrstuvwxyz"};
constexpr Language kRussian{"russian",
                            "История",
                            "про Линукс:",
                            "ядро",
                            "рабочий стол",
                            "Абзац про историю",
                            ", достаточно длинный, чтобы походить на краткое изложение настоящей статьи.",
                            "история",
                            "ABCDEFGHIJKLMNOPQRSTUVWXYZАБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ",
                            "abcdefghijklmnopqrstuvwxyzабвгдеёжзийклмнопрстуфхцчшщъыьэюя"};

std::string XsltSearch(const Language& language) {
  const std::string test = "contains(translate(concat(title, ' ', description), $upper, $lower), '";
  return "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">\n"
         "<xsl:variable name=\"upper\" select=\"'" +
         std::string(language.upper) + "'\"/>\n<xsl:variable name=\"lower\" select=\"'" + std::string(language.lower) +
         "'\"/>\n<xsl:template match=\"/\">\n<rss version=\"2.0\"><channel><title>Internal Search</title>\n"
         "<xsl:for-each select=\"document(//file)/rss/channel/item\">\n<xsl:if test=\"" +
         test + std::string(language.lowerStory) + " 7') and " + test + std::string(language.kernel) +
         "')\">\n<xsl:copy-of select=\".\"/>\n</xsl:if>\n</xsl:for-each>\n</channel></rss>\n</xsl:template>\n"
         "</xsl:stylesheet>\n";
}

// text with every character beyond ASCII a character reference, as article files store it; inside a CDATA
// section the section is closed around each reference. The bench's words all lie below U+10000.
std::string Stored(std::string_view text, bool inCData = false) {
  std::string stored;
  for (const char16_t c : xml::XpFromUtf8(text)) {
    if (c < 0x80) {
      stored += static_cast<char>(c);
      continue;
    }
    const std::string reference = "&#" + std::to_string(static_cast<int>(c)) + ";";
    stored += inCData ? "]]>" + reference + "<![CDATA[" : reference;
  }
  return stored;
}

// The bench's files, removed when it ends.
const std::filesystem::path& Folder() {
  static const bench::WorkFolder folder("wendrel-search-bench");
  return folder.Path();
}

struct Files {
  std::filesystem::path folder, feedList, news, fileList, sheet;
};

Files WriteWorkload(const Language& language) {
  Files f;
  f.folder = Folder() / language.folder;
  f.news = f.folder / "Sites";
  std::filesystem::create_directories(f.news);
  f.feedList = f.folder / "wendrel.xml";
  f.fileList = f.folder / "files.xml";
  f.sheet = f.folder / "search.xsl";
  std::string list =
      "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n<rss version=\"2.0\"><channel><category><title>All</title>";
  std::string fileList = "<files>";
  const std::string title = Stored(language.story), about = Stored(language.about), kernel = Stored(language.kernel),
                    desktop = Stored(language.desktop), paragraph = Stored(language.paragraph, true),
                    summary = Stored(language.summary, true);
  for (int n = 0; n < kFiles; ++n) {
    std::string url = "http://feeds.example/" + std::to_string(n) + "/rss.xml";
    list += "<item><title>Feed " + std::to_string(n) + "</title><xmlurl count=\"(20)\" stale=\"2\" period=\"1\">" +
            url + "</xmlurl></item>";
    std::filesystem::path file = f.news / Strip(url);
    fileList += "<file>" + file.string() + "</file>";
    std::string text =
        "<?xml version=\"1.0\" encoding=\"iso-8859-1\" ?>\r\n<rss version=\"2.0\"><channel><title>Feed</title>";
    for (int i = 0; i < kItemsPerFile; ++i) {
      std::string s = std::to_string(n * kItemsPerFile + i);
      text += "<item><title>" + title + " " + s + " " + about + " " + (i % 3 ? desktop : kernel) +
              "</title><description><![CDATA[<p>" + paragraph + " " + s + summary +
              "</p>]]></description><link>http://x/" + s +
              "</link><pubDate>01/03/2024 10:00:00</pubDate><age><![CDATA[label]]></age>"
              "<foundDate>01/03/2024 10:00:00</foundDate></item>";
    }
    ReplaceFile(file, text + "</channel></rss>");
  }
  ReplaceFile(f.feedList, list + "</category></channel></rss>");
  ReplaceFile(f.fileList, fileList + "</files>");
  ReplaceFile(f.sheet, XsltSearch(language));
  return f;
}

void PhraseSearch1000Files(benchmark::State& state, const Language& language, const Files& f) {
  SystemClock clock;
  SystemTimeZone zone;
  FeedDates dates(clock, zone);
  const std::string phrase = std::string(language.story) + " 7 " + std::string(language.kernel);
  const std::size_t hits = bench::RunBesideLibxslt(
      state,
      [&] {
        return static_cast<std::size_t>(LocalSearch({"", phrase, false}, {f.feedList, f.news, f.folder}, dates)->hits);
      },
      f.sheet, f.fileList, "nothing was found");
  state.counters["hits"] = static_cast<double>(hits);
}

void BM_PhraseSearch1000Files(benchmark::State& state) {
  static const Files files = WriteWorkload(kEnglish);
  PhraseSearch1000Files(state, kEnglish, files);
}

void BM_PhraseSearch1000RussianFiles(benchmark::State& state) {
  static const Files files = WriteWorkload(kRussian);
  PhraseSearch1000Files(state, kRussian, files);
}

BENCHMARK(BM_PhraseSearch1000Files)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PhraseSearch1000RussianFiles)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace wendrel::app
