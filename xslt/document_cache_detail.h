#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>

#include "xml/obj_model.h"

namespace wendrel::xslt {

// The XML documents document() has loaded, by URL, least recently used first out. Nothing is evicted while a
// transformation runs (its node sets may still hold a document's nodes); the cache shrinks back to its
// capacity when the transformation ends.
class TXpDocumentCache {
 public:
  static constexpr std::size_t kCapacity = 25;

  // The cached model of url, or a newly loaded one. A load failure raises the parser's error.
  xml::TXpObjModel& GetDocument(const std::u16string& url);
  void Clear();
  std::size_t Count() const { return models_.size(); }
  bool Contains(const std::u16string& url) const { return models_.count(url) > 0; }
  int32_t HitCount(const std::u16string& url) const;

  void BeginTransformation() { transforming_ = true; }
  void EndTransformation();

  // Whether loaded documents read their external DTD subsets and entities; off for untrusted documents.
  bool LoadExternalEntities = false;
  // Runs on every newly loaded document before it is used: whitespace stripping, the processor's callbacks.
  std::function<void(xml::TXpObjModel&)> OnDocumentLoaded;

 private:
  struct Entry {
    std::unique_ptr<xml::TXpObjModel> Model;
    std::list<std::u16string>::iterator UsePosition;
    int32_t HitCount = 0;
  };

  void EvictDownTo(std::size_t count);

  std::map<std::u16string, Entry> models_;
  std::list<std::u16string> useOrder_;  // least recently used first
  bool transforming_ = false;
  std::int64_t loads_ = 0;  // numbers the loaded documents for the identifiers generate-id() makes
};

}  // namespace wendrel::xslt
