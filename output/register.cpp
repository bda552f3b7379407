/*
 * Registers a factory for each formatting-object kind under its element name, along with the html,
 * rtf and print output filters. All of this runs inside std::call_once, so repeated or concurrent
 * calls register only once.
 */
#include "output/register.h"

#include <mutex>

#include "output/filter_html.h"
#include "output/filter_print.h"
#include "output/filter_rtf_detail.h"
#include "output/fo_object_detail.h"
#include "xslt/fo_object.h"

namespace wendrel::output {

void XpRegisterOutput() {
  static std::once_flag once;
  std::call_once(once, [] {
    // The kinds run from foFirstKind to foLastKind inclusive. Each factory captures its own kind
    // by value.
    for (int kind = foFirstKind; kind <= foLastKind; ++kind)
      xslt::TXpFOClassTable::Register(std::u16string(XpFOName(kind)),
                                      [kind] { return xml::Ref<xml::TXpElement>(XpMakeFormattingObject(kind)); });
    xslt::TXpOutputManager::RegisterFilter(u"html", TXpFilterHTML::FromOutputSettings);
    xslt::TXpOutputManager::RegisterFilter(u"rtf", TXpFilterRTF::FromOutputSettings);
    xslt::TXpOutputManager::RegisterFilter(
        u"print", [](const xslt::TXpOutputManager&) { return std::make_unique<TXpFilterPrint>(); });
  });
}

}  // namespace wendrel::output
