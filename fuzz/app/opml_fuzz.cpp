// OPML files come from strangers: any bytes must convert or be refused with a message, without a
// crash, a hang or a leak, and every converted list must be a feed list that loads again with the
// same number of feeds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/store/opml_import.h"
#include "xml/document.h"
#include "xml/node_list.h"
#include "xml/obj_model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace wendrel;
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (bool mergeImport : {false, true}) {
    app::OpmlConversion conversion = app::ConvertOpml(bytes, mergeImport);
    if (!conversion.error.empty()) {
      if (!conversion.categories.empty()) std::abort();
      continue;
    }
    std::size_t feeds = 0;
    for (const app::OpmlCategory& category : conversion.categories) feeds += category.feeds.size();
    std::string list = app::ConvertedFeedList(conversion.categories);
    xml::TXpObjModel model;
    model.SetLoadExternalEntities(false);
    if (!model.LoadMemory(list.data(), list.size())) std::abort();
    if (static_cast<std::size_t>(model.Document().GetElementsByTagName(u"xmlurl")->GetLength()) != feeds) std::abort();
  }
  return 0;
}
