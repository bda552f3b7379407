/*
 * Keeps the process-wide list of element factories and chooses among them. The list is created on
 * first use with a plain factory under "default". Add runs Init and appends, FindFactory answers
 * the earliest entry with a key, and RemoveClass drops entries by exact dynamic type. Preferred
 * tries "dovodoz", then "default", then a static plain factory.
 */
#include "xml/element_factory.h"

#include <vector>

#include "xml/element.h"

namespace wendrel::xml {

namespace {

constexpr char16_t kDefaultKey[] = u"default";
constexpr char16_t kStyleSheetKey[] = u"dovodoz";

}  // namespace

std::vector<std::unique_ptr<TXpElementFactory>>& TXpElementFactory::Registry() {
  // The library's own factory is registered under "default" when the registry is first used.
  static std::vector<std::unique_ptr<TXpElementFactory>> registry = [] {
    std::vector<std::unique_ptr<TXpElementFactory>> factories;
    factories.push_back(std::make_unique<TXpElementFactory>());
    factories.back()->key_ = kDefaultKey;
    return factories;
  }();
  return registry;
}

Ref<TXpElement> TXpElementFactory::CreateElement(const std::u16string& name) {
  return TXpElement::MakeNode<TXpElement>(detail::NodeArena::Current(), name);
}

TXpElementFactory& TXpElementFactory::Add(std::unique_ptr<TXpElementFactory> factory, const std::u16string& key) {
  // Init runs before the key is set and before the factory can be found in the registry.
  factory->Init();
  factory->key_ = key;
  Registry().push_back(std::move(factory));
  return *Registry().back();
}

TXpElementFactory* TXpElementFactory::FindFactory(const std::u16string& key) {
  for (const auto& factory : Registry())
    if (factory->key_ == key) return factory.get();
  return nullptr;
}

void TXpElementFactory::RemoveClass(const std::type_info& type) {
  auto& registry = Registry();
  // Walks backwards so that an erase does not skip the entry sliding into index i.
  for (auto i = registry.size(); i-- > 0;)
    if (const TXpElementFactory& factory = *registry[i]; typeid(factory) == type)
      registry.erase(registry.begin() + static_cast<std::ptrdiff_t>(i));
}

TXpElementFactory& TXpElementFactory::Preferred() {
  if (TXpElementFactory* styleSheet = FindFactory(kStyleSheetKey)) return *styleSheet;
  if (TXpElementFactory* library = FindFactory(kDefaultKey)) return *library;
  // Plain elements all the same when even the library's factory has been unregistered.
  static TXpElementFactory plain;
  return plain;
}

}  // namespace wendrel::xml
