#include "app/store/article_store.h"

#include <fcntl.h>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <unordered_set>
#include <utility>

#include "app/feed/article_date.h"
#include "app/feed/show_age.h"
#include "app/store/article_file.h"
#include "app/store/article_sanitiser.h"
#include "app/store/content_children.h"
#include "app/store/untitled_items.h"
#include "platform/replacement_file.h"
#include "xml/character_data.h"
#include "xml/document.h"
#include "xml/element.h"
#include "xml/obj_model.h"
#include "xml/utf8_text.h"

namespace wendrel::app {

namespace {

bool LoadArticleText(xml::TXpObjModel& model, std::string_view text) {
  model.NormalizeData = true;
  model.SetLoadExternalEntities(false);
  return model.LoadMemory(text.data(), text.size()) && ArticleChannel(model.Document());
}

StoreError UnparsableNewArticles(const std::filesystem::path& articleFile) {
  return StoreError("The new articles of " + articleFile.string() + " do not parse");
}

bool IsSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }

bool IsBlank(std::string_view text) { return text.find_first_not_of(" \t\r\n") == std::string_view::npos; }

// Collapses every run of white space to one space and drops it at both ends, as parsing with normalised
// data does.
void CollapseWhitespace(std::u16string& text) {
  std::size_t length = 0;
  bool pendingSpace = false;
  for (const char16_t c : text) {
    if (IsSpace(c)) {
      pendingSpace = length > 0;
      continue;
    }
    if (pendingSpace) text[length++] = u' ';
    pendingSpace = false;
    text[length++] = c;
  }
  text.resize(length);
}

// True when CollapseWhitespace would keep the text as it is and leave something.
bool IsCollapsed(std::u16string_view text) {
  if (text.empty() || text.front() == u' ' || text.back() == u' ') return false;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] != u' ' ? IsSpace(text[i]) : text[i - 1] == u' ') return false;
  return true;
}

// Gives a tree written by a style sheet the text its markup reads back as: neighbouring texts joined, white
// space collapsed and blank texts gone, so that the stored file is the same whether the document came as
// markup or as a tree.
void NormaliseTexts(xml::TXpNode& parent) {
  for (int i = 0; i < parent.ChildNodes().GetLength();) {
    xml::TXpNode* child = parent.ChildNodes().Item(i);
    if (child->NodeType() != xml::TEXT_NODE) {
      NormaliseTexts(*child);
      ++i;
      continue;
    }
    xml::TXpNode* following = child->GetNextSibling();
    if ((!following || following->NodeType() != xml::TEXT_NODE) && IsCollapsed(child->NodeValue())) {
      ++i;  // most texts: nothing to rewrite
      continue;
    }
    std::u16string text = child->NodeValue();
    while (xml::TXpNode* next = child->GetNextSibling()) {
      if (next->NodeType() != xml::TEXT_NODE) break;
      text += next->NodeValue();
      parent.RemoveChild(next);
    }
    CollapseWhitespace(text);
    child->SetNodeValue(std::move(text));
    if (child->NodeValue().empty())
      parent.RemoveChild(child);
    else
      ++i;
  }
}

// Replaces the text of a date element, keeping the element in its place.
void SetElementText(xml::TXpNode& element, const std::string& text) {
  element.ClearChildNodes();
  xml::TXpDocument* document = element.GetOwnerDocument();
  element.AppendChild(document->CreateTextNode(xml::XpFromUtf8(text)));
}

// Drops what stands straight inside a stored item as text (damage, a hand edit, another machine's file): no
// child of an item's layout, it would take the place of the children read by position, and mending it as one
// of them would try to put elements inside a text. Blanks between the children stay.
void DropStrayText(xml::TXpElement& item) {
  for (int i = item.ChildNodes().GetLength(); i-- > 0;) {
    xml::TXpNode* child = item.ChildNodes().Item(i);
    const bool text = child->NodeType() == xml::TEXT_NODE && !IsBlank(NodeText(*child));
    if (text || child->NodeType() == xml::CDATA_SECTION_NODE) item.RemoveChild(child);
  }
}

class Merge {
 public:
  Merge(const FeedDates& dates, const ArticleLimit& limit) : dates_(dates), limit_(limit), now_(dates.clock().now()) {}

  // Re-ages every stored item and drops the expired ones; answers the links of all stored items.
  std::unordered_set<std::u16string> AgeStoredItems(xml::TXpDocument& stored) const {
    std::unordered_set<std::u16string> links;
    for (xml::TXpElement* item : ArticleItems(stored)) {
      DropStrayText(*item);
      if (xml::TXpNode* link = ContentChild(*item, kItemLink)) links.insert(link->GetText());
      int age = AgeOf(*item);
      ReplaceAge(stored, *item, age);
      if (limit_.staleLimitHours && age > *limit_.staleLimitHours) item->ParentNode()->RemoveChild(item);
    }
    return links;
  }

  // Gives every item its age label from its date; nothing expires.
  void AgeItems(xml::TXpDocument& document) const {
    for (xml::TXpElement* item : ArticleItems(document)) ReplaceAge(document, *item, AgeOf(*item));
  }

  // Adds copies of the new items whose links are not stored, in their feed order, before anchor (at the
  // channel's end when none).
  static void AddNewItems(xml::TXpDocument& stored, const xml::TXpDocument& fresh,
                          const std::unordered_set<std::u16string>& storedLinks, xml::TXpNode* anchor) {
    xml::TXpElement* channel = ArticleChannel(stored);
    for (xml::TXpElement* item : ArticleItems(fresh)) {
      xml::TXpNode* link = ContentChild(*item, kItemLink);
      if (storedLinks.contains(link ? link->GetText() : std::u16string())) continue;
      xml::Ref<xml::TXpNode> copy = stored.ImportNode(item, true);
      stored.ForceOwnerDocument(copy.get());
      channel->InsertBefore(copy, anchor);
    }
  }

 private:
  // The item's age in whole hours from its date. A date that cannot be read is taken from when the item
  // was found, else from now, and written back so that the item keeps that date.
  int AgeOf(xml::TXpElement& item) const {
    xml::TXpNode* pubDate = ContentChild(item, kItemPubDate);
    std::optional<DateTime> date = ParseArticleDate(pubDate ? NodeText(*pubDate) : std::string());
    if (!date) {
      date = ParseArticleDate(ChildText(item, kItemFoundDate));
      if (!date) date = dates_.zone().toLocal(now_);
      if (pubDate && pubDate->NodeType() == xml::ELEMENT_NODE) SetElementText(*pubDate, FormatArticleDate(*date));
    }
    return WholeHours(AgeSpan(dates_, now_, *date));
  }

  static void ReplaceAge(xml::TXpDocument& document, xml::TXpElement& item, int hours) {
    xml::Ref<xml::TXpElement> age = document.CreateElement(u"age");
    age->CreateChildCDataSection(xml::XpFromUtf8(AgeLabel(hours)));
    if (xml::TXpNode* old = ContentChild(item, kItemAge))
      item.ReplaceChild(age, old);
    else
      item.AppendChild(age);
  }

  const FeedDates& dates_;
  const ArticleLimit& limit_;
  std::chrono::sys_seconds now_;
};

// Renames a damaged archive to the first free "<name>.damaged", "<name>.damaged-2", ...
std::filesystem::path MoveAside(const std::filesystem::path& articleFile) {
  constexpr int kMaxCopies = 1000;
  for (int n = 1; n <= kMaxCopies; ++n) {
    std::filesystem::path copy = articleFile;
    copy += std::string(kDamagedSuffix) + (n == 1 ? "" : "-" + std::to_string(n));
    if (::renameat2(AT_FDCWD, articleFile.c_str(), AT_FDCWD, copy.c_str(), RENAME_NOREPLACE) == 0) return copy;
    if (errno != EEXIST)
      throw StoreError("Cannot move the damaged " + articleFile.string() + " aside: " + std::strerror(errno));
  }
  throw StoreError("Cannot move the damaged " + articleFile.string() + " aside: too many damaged copies");
}

// The first item of the document's channel; nullptr when it has none.
xml::TXpNode* FirstItem(const xml::TXpDocument& document) {
  const std::vector<xml::TXpElement*> items = ArticleItems(document);
  return items.empty() ? nullptr : items.front();
}

}  // namespace

StoredArticles ArticleStore::Store(ArticleParts& parts, const std::filesystem::path& articleFile,
                                   const ArticleLimit& limit) const {
  const Merge merging(dates_, limit);
  const auto nextPart = [&] {
    xml::TXpDocument* part = parts.Next();
    if (!part) return part;
    if (!ArticleChannel(*part)) throw UnparsableNewArticles(articleFile);
    NormaliseTexts(*part);
    // Read back as text, a label has lost its leading blank: every item is aged here, on every road to
    // the file, as stored items are at each poll.
    merging.AgeItems(*part);
    return part;
  };
  xml::TXpDocument* part = nextPart();
  if (!part) throw UnparsableNewArticles(articleFile);
  StoredArticles result;

  if (!limit.archive) {
    // The file is the new document alone: written as its parts come, it never stands whole in memory.
    platform::ReplacementFile file(articleFile, disk_);
    std::string after;
    for (bool first = true; part; part = nextPart(), first = false) {
      SanitiseArticleDocument(*part);
      TitleUntitledItems(*part);
      std::string text;
      if (first) {
        ArticleFileFrame frame = ArticleFrame(*part->GetDocumentElement());
        text = std::move(frame.before);
        after = std::move(frame.after);
      }
      const std::vector<xml::TXpElement*> items = ArticleItems(*part);
      for (const xml::TXpElement* item : items) AppendArticleItemText(*item, text);
      file.Write(text);
      result.itemCount += static_cast<int>(items.size());
      AppendTickerArticles(*part, result.items, tickerLines_);
    }
    file.Write(after);
    file.Commit();
    return result;
  }

  xml::TXpObjModel stored;
  std::error_code error;
  bool merge = std::filesystem::is_regular_file(articleFile, error);
  bool damaged = false;
  if (merge) {
    // An archive that cannot be read is left for the user to mend; the feed fails meanwhile.
    std::string storedText = ReadFileBytes(articleFile);
    merge = LoadArticleText(stored, storedText);
    // Whatever the merge cannot read as an article file (damaged, cut, without its channel) is kept aside
    // rather than lost; only an empty file holds nothing to keep.
    damaged = !merge && !IsBlank(storedText);
  }
  // Without a stored archive the new document's channel holds the items.
  if (!merge) {
    const ArticleFileFrame frame = ArticleFrame(*part->GetDocumentElement());
    if (!LoadArticleText(stored, frame.before + frame.after)) throw UnparsableNewArticles(articleFile);
  }
  xml::TXpDocument& archive = stored.Document();
  const std::unordered_set<std::u16string> storedLinks = merging.AgeStoredItems(archive);
  xml::TXpNode* const anchor = FirstItem(archive);
  for (; part; part = nextPart()) Merge::AddNewItems(archive, *part, storedLinks, anchor);

  SanitiseArticleDocument(archive);
  TitleUntitledItems(archive);
  std::string text = ArticleFileText(*archive.GetDocumentElement());
  result.droppedByCap = CapArchive(archive, text, dates_);
  if (damaged) result.damagedCopy = MoveAside(articleFile);
  ReplaceFile(articleFile, text, disk_);
  std::string().swap(text);
  result.itemCount = static_cast<int>(ArticleItems(archive).size());
  AppendTickerArticles(archive, result.items, tickerLines_);
  return result;
}

}  // namespace wendrel::app
