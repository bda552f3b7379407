#include "xml/shared_name_detail.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wendrel::xml::detail {
namespace {

// Names asked for in turn keep sharing one text each, including names that meet in the cache (among this
// many, some do), and a name is never answered for another, not even one that differs only at its end.
TEST(SharedName, AlternatingNamesKeepSharingTheirText) {
  std::vector<std::u16string> names;
  for (char16_t first = u'a'; first <= u'z'; ++first) {
    names.push_back(std::u16string(1, first));
    names.push_back(u"item-" + std::u16string(1, first) + u"-name");
    names.push_back(u"name-" + std::u16string(1, first));
  }
  for (const std::u16string& a : names) {
    for (const std::u16string& b : names) {
      if (a == b) continue;
      const Ref<SharedName> before = SharedName::Of(a);
      const Ref<SharedName> other = SharedName::Of(b);
      const Ref<SharedName> after = SharedName::Of(a);
      ASSERT_EQ(before.get(), after.get()) << "after " << std::string(b.begin(), b.end());
      ASSERT_EQ(other->Text(), b);
      ASSERT_EQ(after->Text(), a);
    }
  }
}

}  // namespace
}  // namespace wendrel::xml::detail
