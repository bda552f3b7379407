#pragma once

#include <curl/curl.h>

#include <string>
#include <vector>

namespace wendrel::xml {

// The functions of libcurl that the remote loads use. The library is opened at run time, on the first remote
// load, so that a program that never loads a remote document neither maps libcurl and the many libraries it
// needs nor pays for its initialisation.
struct TXpCurlFunctions {
  CURL* (*EasyInit)();
  void (*EasyCleanup)(CURL* curl);
  CURLcode (*SetOption)(CURL* curl, CURLoption option, ...);
  CURLcode (*Perform)(CURL* curl);
  CURLcode (*GetInfo)(CURL* curl, CURLINFO info, ...);
  curl_slist* (*SlistAppend)(curl_slist* list, const char* text);
  void (*SlistFreeAll)(curl_slist* list);
};

// libcurl, opened and initialised on the first call and kept until the program ends. When it cannot be
// opened, or lacks a function, the answer is nullptr and errors gains a line that says why, at every call.
const TXpCurlFunctions* XpLoadCurl(std::vector<std::u16string>& errors);

}  // namespace wendrel::xml
