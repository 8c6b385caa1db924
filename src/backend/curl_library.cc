// libcurl, opened at its first use (see prepare_curl in curl_handles.h).
//
// The functions at the end carry libcurl's own names and signatures, so that
// the code using libcurl is written as usual against <curl/curl.h>; each one
// forwards to the library's function of that name, found when prepare_curl
// opened it.
#include "backend/curl_handles.h"

#include <dlfcn.h>

#include <cstdarg>
#include <mutex>
#include <string>

namespace quorvel {
namespace {

constexpr const char* kCurlLibrary = "libcurl.so.4";

struct CurlApi {
  decltype(&::curl_global_init) global_init = nullptr;
  decltype(&::curl_easy_init) easy_init = nullptr;
  decltype(&::curl_easy_setopt) easy_setopt = nullptr;
  decltype(&::curl_easy_perform) easy_perform = nullptr;
  decltype(&::curl_easy_getinfo) easy_getinfo = nullptr;
  decltype(&::curl_easy_cleanup) easy_cleanup = nullptr;
  decltype(&::curl_easy_strerror) easy_strerror = nullptr;
  decltype(&::curl_slist_append) slist_append = nullptr;
  decltype(&::curl_slist_free_all) slist_free_all = nullptr;
  decltype(&::curl_free) free = nullptr;
  decltype(&::curl_url) url = nullptr;
  decltype(&::curl_url_cleanup) url_cleanup = nullptr;
  decltype(&::curl_url_set) url_set = nullptr;
  decltype(&::curl_url_get) url_get = nullptr;
  decltype(&::curl_url_strerror) url_strerror = nullptr;
};

CurlApi api;

// Points `fn` at the library's function `name`; the first one missing is
// remembered in `missing`.
template <typename Fn>
void find_symbol(void* library, const char* name, Fn& fn, std::string& missing) {
  fn = reinterpret_cast<Fn>(dlsym(library, name));
  if (fn == nullptr && missing.empty()) missing = name;
}

}  // namespace

std::expected<void, std::string> prepare_curl() {
  static std::once_flag once;
  static std::string failure;
  std::call_once(once, [] {
    void* library = dlopen(kCurlLibrary, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
      const char* why = dlerror();
      failure = std::string("cannot load ") + kCurlLibrary + ": " + (why ? why : "unknown error");
      return;
    }
    std::string missing;
    CurlApi loaded;
    find_symbol(library, "curl_global_init", loaded.global_init, missing);
    find_symbol(library, "curl_easy_init", loaded.easy_init, missing);
    find_symbol(library, "curl_easy_setopt", loaded.easy_setopt, missing);
    find_symbol(library, "curl_easy_perform", loaded.easy_perform, missing);
    find_symbol(library, "curl_easy_getinfo", loaded.easy_getinfo, missing);
    find_symbol(library, "curl_easy_cleanup", loaded.easy_cleanup, missing);
    find_symbol(library, "curl_easy_strerror", loaded.easy_strerror, missing);
    find_symbol(library, "curl_slist_append", loaded.slist_append, missing);
    find_symbol(library, "curl_slist_free_all", loaded.slist_free_all, missing);
    find_symbol(library, "curl_free", loaded.free, missing);
    find_symbol(library, "curl_url", loaded.url, missing);
    find_symbol(library, "curl_url_cleanup", loaded.url_cleanup, missing);
    find_symbol(library, "curl_url_set", loaded.url_set, missing);
    find_symbol(library, "curl_url_get", loaded.url_get, missing);
    find_symbol(library, "curl_url_strerror", loaded.url_strerror, missing);
    if (!missing.empty()) {
      failure = std::string(kCurlLibrary) + " has no " + missing;
      return;
    }
    if (loaded.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
      failure = std::string(kCurlLibrary) + " could not be initialised";
      return;
    }
    api = loaded;
  });
  if (!failure.empty()) return std::unexpected(failure);
  return {};
}

}  // namespace quorvel

using quorvel::api;

extern "C" {

// Only reached after prepare_curl() succeeded: every libcurl user calls it first.
CURL* curl_easy_init() { return api.easy_init(); }
CURLcode curl_easy_perform(CURL* curl) { return api.easy_perform(curl); }
void curl_easy_cleanup(CURL* curl) { api.easy_cleanup(curl); }
const char* curl_easy_strerror(CURLcode code) { return api.easy_strerror(code); }
curl_slist* curl_slist_append(curl_slist* list, const char* text) { return api.slist_append(list, text); }
void curl_slist_free_all(curl_slist* list) { api.slist_free_all(list); }
void curl_free(void* p) { api.free(p); }
CURLU* curl_url() { return api.url(); }
void curl_url_cleanup(CURLU* url) { api.url_cleanup(url); }
CURLUcode curl_url_set(CURLU* url, CURLUPart part, const char* content, unsigned int flags) {
  return api.url_set(url, part, content, flags);
}
CURLUcode curl_url_get(CURLU* url, CURLUPart part, char** content, unsigned int flags) {
  return api.url_get(url, part, content, flags);
}
const char* curl_url_strerror(CURLUcode code) { return api.url_strerror(code); }

// The option's number tells the kind of its one argument, as libcurl itself
// reads it: a long, an object pointer, a function pointer, a curl_off_t or a
// blob pointer.
CURLcode(curl_easy_setopt)(CURL* curl, CURLoption option, ...) {
  va_list args;
  // The signature is libcurl's own, enum before the dots included.
  va_start(args, option);  // NOLINT(clang-diagnostic-varargs)
  CURLcode rc;
  // curl_off_t may be a long: the two branches stay apart for where it is not.
  if (option < CURLOPTTYPE_OBJECTPOINT) {  // NOLINT(bugprone-branch-clone)
    rc = api.easy_setopt(curl, option, va_arg(args, long));
  } else if (option < CURLOPTTYPE_FUNCTIONPOINT || option >= CURLOPTTYPE_BLOB) {
    rc = api.easy_setopt(curl, option, va_arg(args, void*));
  } else if (option < CURLOPTTYPE_OFF_T) {
    rc = api.easy_setopt(curl, option, va_arg(args, void (*)()));
  } else {
    rc = api.easy_setopt(curl, option, va_arg(args, curl_off_t));
  }
  va_end(args);
  return rc;
}

// Every CURLINFO answer is written through a pointer.
CURLcode(curl_easy_getinfo)(CURL* curl, CURLINFO info, ...) {
  va_list args;
  va_start(args, info);  // NOLINT(clang-diagnostic-varargs)
  void* out = va_arg(args, void*);
  va_end(args);
  return api.easy_getinfo(curl, info, out);
}

}  // extern "C"
