#include "platform/http/CurlLibrary.h"

#include <cstdio>

#include <dlfcn.h>

namespace {

// The name of the library's binary interface since 2006.
constexpr const char* kLibraryName = "libcurl.so.4";

template <typename F> bool Resolve(void* handle, const char* name, F& function)
{
    function = reinterpret_cast<F>(dlsym(handle, name));
    if (!function)
        std::fprintf(stderr, "kestro: %s has no %s\n", kLibraryName, name);
    return function != nullptr;
}

const SCurlLibrary* Load()
{
    void* handle = dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        std::fprintf(stderr, "kestro: %s\n", dlerror());
        return nullptr;
    }
    static SCurlLibrary library;
    SCurlLibrary& l = library;
    decltype(&curl_global_init) globalInit = nullptr;
    const bool all = Resolve(handle, "curl_global_init", globalInit) &&
                     Resolve(handle, "curl_easy_init", l.easy_init) &&
                     Resolve(handle, "curl_easy_cleanup", l.easy_cleanup) &&
                     Resolve(handle, "curl_easy_reset", l.easy_reset) &&
                     Resolve(handle, "curl_easy_setopt", l.easy_setopt) &&
                     Resolve(handle, "curl_easy_getinfo", l.easy_getinfo) &&
                     Resolve(handle, "curl_easy_strerror", l.easy_strerror) &&
                     Resolve(handle, "curl_multi_init", l.multi_init) &&
                     Resolve(handle, "curl_multi_cleanup", l.multi_cleanup) &&
                     Resolve(handle, "curl_multi_add_handle", l.multi_add_handle) &&
                     Resolve(handle, "curl_multi_remove_handle", l.multi_remove_handle) &&
                     Resolve(handle, "curl_multi_perform", l.multi_perform) &&
                     Resolve(handle, "curl_multi_info_read", l.multi_info_read) &&
                     Resolve(handle, "curl_multi_poll", l.multi_poll) &&
                     Resolve(handle, "curl_multi_wakeup", l.multi_wakeup) &&
                     Resolve(handle, "curl_share_init", l.share_init) &&
                     Resolve(handle, "curl_share_setopt", l.share_setopt) &&
                     Resolve(handle, "curl_share_cleanup", l.share_cleanup) &&
                     Resolve(handle, "curl_slist_append", l.slist_append) &&
                     Resolve(handle, "curl_slist_free_all", l.slist_free_all) &&
                     Resolve(handle, "curl_getdate", l.getdate);
    // Once, before any other call, as libcurl asks; the handle stays open for good.
    if (!all || globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        if (all)
            std::fprintf(stderr, "kestro: %s could not be set up\n", kLibraryName);
        dlclose(handle);
        return nullptr;
    }
    return &library;
}

} // namespace

namespace kestro::http {

const SCurlLibrary* CurlLibrary()
{
    static const SCurlLibrary* const library = Load();
    return library;
}

} // namespace kestro::http
