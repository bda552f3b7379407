/*
 * Writes each completed item of the result's channel out as ISO-8859-1 markup and removes it from
 * the result tree, then puts the saved chunks back before the result's last "</channel>" when
 * TakeResultMarkup runs. ElementEnd fills items_ and itemsSize_ while the sheet runs, and
 * TakeResultMarkup empties them afterwards.
 */
#include "app/feed/item_markup_filter.h"

#include <algorithm>
#include <stdexcept>

#include "app/feed/ascii_markup.h"
#include "xml/xml_writer.h"

namespace wendrel::app {

namespace {

constexpr std::size_t kChunkSize = 1 << 20;
constexpr std::u16string_view kChannelEnd = u"</channel>";

bool IsElementNamed(const xml::TXpNode* node, std::u16string_view name) {
  return node && node->NodeType() == xml::ELEMENT_NODE && node->NodeName() == name;
}

}  // namespace

bool ItemMarkupFilter::IsChannelItem(const xml::TXpNode& element) const {
  const xml::TXpNode* channel = element.ParentNode();
  return IsElementNamed(&element, u"item") && IsElementNamed(channel, u"channel") &&
         channel->ParentNode() == ResultDocument()->GetDocumentElement();
}

void ItemMarkupFilter::ElementEnd(xml::TXpComponent* Sender, const std::u16string& Name) {
  xml::TXpNode* element = CurrentResultNode();
  TXpFilterXML::ElementEnd(Sender, Name);
  if (!element || !IsChannelItem(*element)) return;
  itemText_.clear();
  xml::XpAppendXmlText(*element, itemText_, ResultModel().OutCharSet);
  // Formatted output puts every child of the channel, and then its end tag, on a line of its own.
  if (FormattedOutput()) itemText_ += u"\r\n";
  // A new chunk starts when the item would not fit in the last chunk's reserved room, so a chunk
  // never reallocates. An item bigger than kChunkSize (1 MiB) gets a chunk of its own size.
  if (items_.empty() || items_.back().size() + itemText_.size() > items_.back().capacity()) {
    items_.emplace_back().reserve(std::max(kChunkSize, itemText_.size()));
  }
  const std::size_t before = items_.back().size();
  AppendAsciiMarkup(itemText_, items_.back());
  itemsSize_ += items_.back().size() - before;
  element->ParentNode()->RemoveChild(element);
}

std::string ItemMarkupFilter::TakeResultMarkup() {
  const std::u16string text = GetResultText();
  std::size_t channelEnd = text.size();
  if (!items_.empty()) {
    // The items were written as the channel's last children, so they belong just before the last
    // "</channel>".
    channelEnd = text.rfind(kChannelEnd);
    if (channelEnd == std::u16string::npos) throw std::logic_error("The sheet's items have no channel to go back in");
  }
  std::string markup;
  markup.reserve(text.size() + itemsSize_);
  AppendAsciiMarkup(std::u16string_view(text).substr(0, channelEnd), markup);
  for (std::string& chunk : items_) {
    markup += chunk;
    // Swapping with an empty string frees each chunk's buffer as soon as it is copied.
    std::string().swap(chunk);
  }
  AppendAsciiMarkup(std::u16string_view(text).substr(channelEnd), markup);
  items_.clear();
  itemsSize_ = 0;
  return markup;
}

}  // namespace wendrel::app
