/*
 * Caches loaded models by URL in a map, with a list of URLs in use order that each entry points
 * into. A hit moves its URL to the end in constant time, and eviction drops URLs from the front.
 */
#include "xslt/document_cache_detail.h"

#include <string>

#include "xml/utf8_text.h"

namespace wendrel::xslt {

xml::TXpObjModel& TXpDocumentCache::GetDocument(const std::u16string& url) {
  if (const auto found = models_.find(url); found != models_.end()) {
    ++found->second.HitCount;
    useOrder_.splice(useOrder_.end(), useOrder_, found->second.UsePosition);
    return *found->second.Model;
  }
  // Outside a transformation, room is made before loading, so at most kCapacity models remain
  // afterwards.
  if (!transforming_) EvictDownTo(kCapacity - 1);
  auto model = std::make_unique<xml::TXpObjModel>();
  model->NormalizeData = false;
  model->RaiseErrors = true;
  model->SetLoadExternalEntities(LoadExternalEntities);
  model->LoadDataSource(url);
  model->Document().Normalize(false);
  // The prefix counts successful loads, so a document reloaded after eviction gets a new number.
  model->Document().GeneratedIdPrefix = u"d" + xml::XpFromUtf8(std::to_string(++loads_));
  if (OnDocumentLoaded) OnDocumentLoaded(*model);
  useOrder_.push_back(url);
  Entry& entry = models_[url];
  entry.Model = std::move(model);
  entry.UsePosition = std::prev(useOrder_.end());
  return *entry.Model;
}

int32_t TXpDocumentCache::HitCount(const std::u16string& url) const {
  const auto found = models_.find(url);
  return found == models_.end() ? 0 : found->second.HitCount;
}

void TXpDocumentCache::EndTransformation() {
  transforming_ = false;
  // Loads during a transformation may exceed the capacity: 30 cached models shrink to the 25 most
  // recently used.
  EvictDownTo(kCapacity);
}

void TXpDocumentCache::EvictDownTo(std::size_t count) {
  while (models_.size() > count) {
    models_.erase(useOrder_.front());
    useOrder_.pop_front();
  }
}

void TXpDocumentCache::Clear() {
  models_.clear();
  useOrder_.clear();
}

}  // namespace wendrel::xslt
