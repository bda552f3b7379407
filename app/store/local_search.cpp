#include "app/store/local_search.h"

#include <charconv>
#include <chrono>
#include <set>
#include <stdexcept>

#include "app/feed/article_date.h"
#include "app/feed/local_file_names.h"
#include "app/feed/style_sheets.h"
#include "app/feed/text_filters.h"
#include "app/store/archive_cap.h"
#include "app/store/article_file.h"
#include "app/store/content_children.h"
#include "platform/text_kit.h"
#include "xml/character_data.h"
#include "xml/document.h"
#include "xml/element.h"
#include "xml/node_list.h"
#include "xml/obj_model.h"
#include "xml/utf8_text.h"

namespace wendrel::app {

namespace {

constexpr std::string_view kPhraseTitle = "Search Results for: ";
constexpr std::string_view kAgeTitleStart = "Headlines that are no more than ";
constexpr std::string_view kAgeTitleEnd = " hours old.";

// The results page before the hits: the channel, its image (whose title the search title becomes) and
// two empty items that the headline sheet lays out as the page's head.
constexpr std::string_view kResultsSkeleton =
    "<rss version=\"2.0\"><channel><title>Internal Search</title>"
    "<image><title></title><link>||Wendrel||</link><url>WendrelIcon.gif</url></image>"
    "<item><title></title><description></description><link>||Wendrel||</link><pubDate></pubDate><age></age>"
    "<foundDate></foundDate></item>"
    "<item><title></title><description></description><link>||Wendrel||</link><pubDate></pubDate><age></age>"
    "<foundDate></foundDate></item>"
    "</channel></rss>";

bool LoadText(xml::TXpObjModel& model, std::string_view text) {
  model.SetLoadExternalEntities(false);
  return model.LoadMemory(text.data(), text.size()) && model.GetDocumentElement();
}

bool LoadFile(xml::TXpObjModel& model, const std::filesystem::path& file) {
  try {
    return LoadText(model, ReadFileBytes(file));
  } catch (const StoreError&) {
    return false;
  }
}

int ParseHours(std::string_view text) {
  std::string_view digits = text.substr(0, text.find_last_not_of(' ') + 1);
  digits.remove_prefix(std::min(digits.find_first_not_of(' '), digits.size()));
  int hours = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), hours);
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() || hours < 0)
    throw std::invalid_argument("The hours of an age search are not a number: \"" + std::string(text) + "\"");
  return hours;
}

// The item's age in whole hours, counted as the merge counts it: from its stored date, else from when it
// was found, else it is new.
int StoredAgeHours(const xml::TXpElement& item, const FeedDates& dates, std::chrono::sys_seconds now) {
  std::optional<DateTime> date = ParseArticleDate(ChildText(item, kItemPubDate));
  if (!date) date = ParseArticleDate(ChildText(item, kItemFoundDate));
  return date ? WholeHours(AgeSpan(dates, now, *date)) : 0;
}

class Search {
 public:
  Search(const LocalSearchRequest& request, const FeedDates& dates)
      : request_(request), dates_(dates), now_(dates.clock().now()) {
    if (!request.phrase.empty())
      phrase_ = PrepareSearchPhrase(request.phrase, request.caseSensitive);
    else
      hours_ = ParseHours(request.hours);
  }

  bool Hit(const xml::TXpElement& item) const {
    if (hours_) return StoredAgeHours(item, dates_, now_) <= *hours_;
    std::string text = ChildText(item, kItemTitle) + " " + ChildText(item, kItemDescription);
    return PhraseMatches(phrase_, request_.caseSensitive ? text : platform::FoldCase(text));
  }

 private:
  const LocalSearchRequest& request_;
  const FeedDates& dates_;
  std::chrono::sys_seconds now_;
  std::optional<int> hours_;
  SearchPhrase phrase_;
};

// The feed addresses of the list, in list order; none when the list does not load.
std::vector<std::string> FeedAddresses(const std::filesystem::path& feedList) {
  std::vector<std::string> addresses;
  xml::TXpObjModel model;
  if (!LoadFile(model, feedList)) return addresses;
  auto urls = model.Document().GetElementsByTagName(u"xmlurl");
  for (int i = 0; i < urls->GetLength(); ++i) addresses.push_back(NodeText(*urls->Item(i)));
  return addresses;
}

// What the page needs beside it when it is not written into the news folder: the news folder's images and
// headlines.xsl, or the built-in headline sheet.
void WritePageFiles(const LocalSearchFolders& folders, const Disk& disk) {
  std::filesystem::path beside = folders.appFolder / kHeadlineSheetFileName;
  std::filesystem::path news = folders.newsFolder / kHeadlineSheetFileName;
  std::error_code error;
  if (std::filesystem::equivalent(beside, news, error)) return;
  for (std::string_view image : kHeadlinePageImages) {
    // One already beside the page (shipped beside the program) stays; one the news folder lacks is passed over.
    std::error_code ignored;
    std::filesystem::copy_file(folders.newsFolder / image, folders.appFolder / image,
                               std::filesystem::copy_options::skip_existing, ignored);
  }
  std::string sheet;
  try {
    sheet = ReadFileBytes(news);
  } catch (const StoreError&) {
    sheet = StyleSheetText(HeadlineSheet());
  }
  ReplaceFile(beside, sheet, disk);
}

}  // namespace

SearchPhrase PrepareSearchPhrase(std::string_view phrase, bool caseSensitive) {
  SearchPhrase prepared;
  prepared.text = caseSensitive ? std::string(phrase) : platform::FoldCase(phrase);
  std::string_view rest = prepared.text;
  std::vector<std::string> words;
  for (int split = 1; split < kMaxSearchWords; ++split) {
    std::size_t blank = rest.find(' ');
    if (blank == std::string_view::npos || blank == 0) break;
    words.emplace_back(rest.substr(0, blank));
    rest.remove_prefix(blank + 1);
  }
  words.emplace_back(rest);
  while (words.size() > 1 && words.back().empty()) words.pop_back();
  bool quoted = !prepared.text.empty() && prepared.text.front() == '"';
  if (quoted) prepared.text = prepared.text.size() >= 2 ? prepared.text.substr(1, prepared.text.size() - 2) : "";
  if (quoted || words.size() == 1)
    prepared.words = {prepared.text};
  else
    prepared.words = std::move(words);
  return prepared;
}

bool PhraseMatches(const SearchPhrase& phrase, std::string_view text) {
  for (const std::string& word : phrase.words)
    if (!ContainsText(text, word)) return false;
  return !phrase.words.empty();
}

std::string LocalSearchTitle(const LocalSearchRequest& request) {
  if (request.phrase.empty()) return std::string(kAgeTitleStart) + request.hours + std::string(kAgeTitleEnd);
  return std::string(kPhraseTitle) + PrepareSearchPhrase(request.phrase, request.caseSensitive).text;
}

std::optional<LocalSearchResult> LocalSearch(const LocalSearchRequest& request, const LocalSearchFolders& folders,
                                             const FeedDates& dates, const SearchLamp& lamp, const Disk& disk) {
  if (request.hours.empty() && request.phrase.empty()) return std::nullopt;
  Search search(request, dates);
  LocalSearchResult result{LocalSearchTitle(request), folders.appFolder / kLocalSearchFileName, 0};

  xml::TXpObjModel page;
  page.SetFormattedOutput(true);
  LoadText(page, kResultsSkeleton);
  xml::TXpDocument& document = page.Document();
  xml::TXpElement& channel = *ArticleChannel(document);
  // The search title is text of the document, so that "&" or "<" in a phrase cannot break the page.
  channel.FindElement(u"image")->FindElement(u"title")->AppendChild(
      document.CreateTextNode(xml::XpFromUtf8(result.title)));

  std::set<std::string> searchedFiles;
  for (const std::string& address : FeedAddresses(folders.feedList)) {
    std::string fileName = Strip(address);
    if (!searchedFiles.insert(fileName).second) continue;  // two feeds sharing one article file
    xml::TXpObjModel articles;
    if (!LoadFile(articles, folders.newsFolder / fileName)) continue;  // missing or damaged: nothing to find
    for (xml::TXpElement* item : ArticleItems(articles.Document())) {
      if (lamp) lamp(false);
      if (!search.Hit(*item)) continue;
      xml::Ref<xml::TXpNode> copy = document.ImportNode(item, true);
      document.ForceOwnerDocument(copy.get());
      channel.AppendChild(copy);
      ++result.hits;
    }
    if (lamp) lamp(true);
  }
  ReplaceFile(result.page, ArticleFileText(*page.GetDocumentElement()), disk);
  WritePageFiles(folders, disk);
  return result;
}

}  // namespace wendrel::app
