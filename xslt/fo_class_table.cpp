/*
 * Keeps the name-to-maker table in a function-local static, so it is built on first use whatever
 * order static initialisers run in. Registering a name again replaces its maker.
 */
#include <map>

#include "xslt/fo_object.h"

namespace wendrel::xslt {
namespace {

std::map<std::u16string, TXpFOClassTable::Maker>& Table() {
  static std::map<std::u16string, TXpFOClassTable::Maker> table;
  return table;
}

}  // namespace

void TXpFOClassTable::Register(const std::u16string& name, Maker maker) { Table()[name] = std::move(maker); }

void TXpFOClassTable::Unregister(const std::u16string& name) { Table().erase(name); }

TXpFOClassTable::Maker TXpFOClassTable::Find(const std::u16string& name) {
  const auto found = Table().find(name);
  return found == Table().end() ? Maker() : found->second;
}

}  // namespace wendrel::xslt
