#pragma once

#include <string>
#include <vector>

#include "xslt/filter_xml.h"

namespace wendrel::app {

// An XML filter for the normalising sheet that writes every item of the result's channel out as ISO-8859-1
// markup (AppendAsciiMarkup) as soon as the item is complete, and drops the item from the result tree. A big
// feed's result then never stands as a second tree beside the feed's own while the sheet runs: only its
// markup grows, a fraction of the tree's size. The sheet writes the items as the channel's last children,
// where TakeResultMarkup puts them back.
class ItemMarkupFilter : public xslt::TXpFilterXML {
 public:
  void ElementEnd(xml::TXpComponent* Sender, const std::u16string& Name) override;

  // The result's markup as ISO-8859-1 bytes, the same as GetResultText written through AppendAsciiMarkup
  // with the items still in the tree; the filter lets its items go.
  std::string TakeResultMarkup();

 private:
  // True when element is an item of the channel of the result's document element.
  bool IsChannelItem(const xml::TXpNode& element) const;

  // The items' markup in chunks of bounded size, so that it never needs room for twice its size to grow.
  std::vector<std::string> items_;
  std::size_t itemsSize_ = 0;
  std::u16string itemText_;  // the markup of one item, before its conversion
};

}  // namespace wendrel::app
