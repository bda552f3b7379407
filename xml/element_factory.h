#pragma once

#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "xml/ref.h"

namespace wendrel::xml {

class TXpElement;

// Decides which class an element of a given name gets. Factories live in a process-wide registry under a
// key: the library's own one under "default", the style-sheet engine's under "dovodoz". A document takes
// its factory once, when it is created.
class TXpElementFactory {
 public:
  TXpElementFactory() = default;
  virtual ~TXpElementFactory() = default;
  TXpElementFactory(const TXpElementFactory&) = delete;
  TXpElementFactory& operator=(const TXpElementFactory&) = delete;

  // A new element with that name and no owner document yet. The base class makes it in the arena of the
  // document that asks for it (see detail::NodeArena::Scope).
  virtual Ref<TXpElement> CreateElement(const std::u16string& name);
  // Run once right after Register has created the factory.
  virtual void Init() {}

  const std::u16string& Key() const { return key_; }

  // Creates a Factory, runs Init, and appends it to the registry under key.
  template <class Factory>
  static TXpElementFactory& Register(const std::u16string& key) {
    return Add(std::make_unique<Factory>(), key);
  }
  // The first factory registered under exactly that key; nullptr when none.
  static TXpElementFactory* FindFactory(const std::u16string& key);
  // Removes every registered factory whose class is exactly Factory. Documents created with one of them
  // must be gone by then.
  template <class Factory>
  static void Unregister() {
    RemoveClass(typeid(Factory));
  }
  // The factory a new document takes: "dovodoz" when registered, else "default".
  static TXpElementFactory& Preferred();

 private:
  static std::vector<std::unique_ptr<TXpElementFactory>>& Registry();
  static TXpElementFactory& Add(std::unique_ptr<TXpElementFactory> factory, const std::u16string& key);
  static void RemoveClass(const std::type_info& type);

  std::u16string key_;
};

}  // namespace wendrel::xml
