#include "xml/curl_library_detail.h"

#include <dlfcn.h>

#include <optional>
#include <string>

#include "xml/utf8_text.h"

namespace wendrel::xml {

namespace {

// The library the build is made against; its soname has stayed the same since libcurl 7.16.
constexpr char kCurlLibrary[] = "libcurl.so.4";

// The functions, or the reason they could not be had.
struct LoadedCurl {
  std::optional<TXpCurlFunctions> functions;
  std::u16string failure;
};

std::u16string FailureLine(const std::string& reason) {
  return XpFromUtf8(std::string("Cannot open the network library ") + kCurlLibrary + ": " + reason);
}

// The address of name in the library, cast to the type of target; false when the library lacks it.
template <typename Function>
bool Find(void* library, const char* name, Function& target, std::string& missing) {
  void* address = ::dlsym(library, name);
  if (!address) {
    missing = std::string("it has no function ") + name;
    return false;
  }
  target = reinterpret_cast<Function>(address);
  return true;
}

LoadedCurl Load() {
  LoadedCurl loaded;
  // Never closed: libcurl and the TLS library under it keep process-wide state for as long as the program runs.
  void* library = ::dlopen(kCurlLibrary, RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    const char* reason = ::dlerror();
    loaded.failure = FailureLine(reason ? reason : "not found");
    return loaded;
  }
  TXpCurlFunctions functions{};
  CURLcode (*globalInit)(long flags) = nullptr;
  std::string missing;
  if (!Find(library, "curl_global_init", globalInit, missing) ||
      !Find(library, "curl_easy_init", functions.EasyInit, missing) ||
      !Find(library, "curl_easy_cleanup", functions.EasyCleanup, missing) ||
      !Find(library, "curl_easy_setopt", functions.SetOption, missing) ||
      !Find(library, "curl_easy_perform", functions.Perform, missing) ||
      !Find(library, "curl_easy_getinfo", functions.GetInfo, missing) ||
      !Find(library, "curl_slist_append", functions.SlistAppend, missing) ||
      !Find(library, "curl_slist_free_all", functions.SlistFreeAll, missing)) {
    loaded.failure = FailureLine(missing);
    return loaded;
  }
  if (globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
    loaded.failure = FailureLine("it could not be initialised");
    return loaded;
  }
  loaded.functions = functions;
  return loaded;
}

}  // namespace

const TXpCurlFunctions* XpLoadCurl(std::vector<std::u16string>& errors) {
  static const LoadedCurl loaded = Load();  // once per process, whatever thread asks first
  if (loaded.functions) return &*loaded.functions;
  errors.push_back(loaded.failure);
  return nullptr;
}

}  // namespace wendrel::xml
