#include "xslt/document_cache.h"

#include <string>

#include "xml/utf8_text.h"

namespace wendrel::xslt {

xml::TXpObjModel& TXpDocumentCache::GetDocument(const std::u16string& url) {
  if (const auto found = FModels.find(url); found != FModels.end()) {
    ++found->second.HitCount;
    FUseOrder.splice(FUseOrder.end(), FUseOrder, found->second.UsePosition);
    return *found->second.Model;
  }
  if (!FTransforming) EvictDownTo(kCapacity - 1);
  auto model = std::make_unique<xml::TXpObjModel>();
  model->NormalizeData = false;
  model->RaiseErrors = true;
  model->SetLoadExternalEntities(LoadExternalEntities);
  model->LoadDataSource(url);
  model->Document().Normalize(false);
  model->Document().GeneratedIdPrefix = u"d" + xml::XpFromUtf8(std::to_string(++FLoads));
  if (OnDocumentLoaded) OnDocumentLoaded(*model);
  FUseOrder.push_back(url);
  Entry& entry = FModels[url];
  entry.Model = std::move(model);
  entry.UsePosition = std::prev(FUseOrder.end());
  return *entry.Model;
}

int32_t TXpDocumentCache::HitCount(const std::u16string& url) const {
  const auto found = FModels.find(url);
  return found == FModels.end() ? 0 : found->second.HitCount;
}

void TXpDocumentCache::EndTransformation() {
  FTransforming = false;
  EvictDownTo(kCapacity);
}

void TXpDocumentCache::EvictDownTo(std::size_t count) {
  while (FModels.size() > count) {
    FModels.erase(FUseOrder.front());
    FUseOrder.pop_front();
  }
}

void TXpDocumentCache::Clear() {
  FModels.clear();
  FUseOrder.clear();
}

}  // namespace wendrel::xslt
