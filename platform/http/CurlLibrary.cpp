#include "platform/http/CurlLibrary.h"

#include "platform/http/LibraryPages.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

#include <dlfcn.h>

namespace {

// The name of the library's binary interface since 2006.
constexpr const char* kLibraryName = "libcurl.so.4";

struct SLoadedCurl : SCurlLibrary
{
    void* handle = nullptr;
    decltype(&curl_global_cleanup) global_cleanup = nullptr;
    // What was loaded before it, to tell what it brought, and which of their pages were mapped.
    std::vector<kestro::http::SLoadedObject> loadedBefore;
    kestro::http::SMappedPages pagesBefore;
};

template <typename F> bool Resolve(void* handle, const char* name, F& function)
{
    function = reinterpret_cast<F>(dlsym(handle, name));
    if (!function)
        std::fprintf(stderr, "kestro: %s has no %s\n", kLibraryName, name);
    return function != nullptr;
}

std::unique_ptr<SLoadedCurl> Load()
{
    std::vector<kestro::http::SLoadedObject> before = kestro::http::LoadedObjects();
    kestro::http::SMappedPages pagesBefore = kestro::http::MappedUnmodifiedPages(before);
    void* handle = dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        std::fprintf(stderr, "kestro: %s\n", dlerror());
        return nullptr;
    }
    auto library = std::make_unique<SLoadedCurl>();
    SLoadedCurl& l = *library;
    l.handle = handle;
    l.loadedBefore = std::move(before);
    l.pagesBefore = std::move(pagesBefore);
    decltype(&curl_global_init) globalInit = nullptr;
    const bool all = Resolve(handle, "curl_global_init", globalInit) &&
                     Resolve(handle, "curl_global_cleanup", l.global_cleanup) &&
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
    // Before any other call, as libcurl asks.
    if (!all || globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        if (all)
            std::fprintf(stderr, "kestro: %s could not be set up\n", kLibraryName);
        dlclose(handle);
        return nullptr;
    }
    return library;
}

// Loading and unloading take turns, whatever threads they run on.
std::mutex& LoadMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::weak_ptr<const SCurlLibrary>& Current()
{
    static std::weak_ptr<const SCurlLibrary> current;
    return current;
}

// What libcurl brought that can't be unloaded (OpenSSL's and p11-kit's libraries): it stays
// after the first unload, and each later load runs some of it again.
std::vector<kestro::http::SLoadedObject>& LeftBehind()
{
    static std::vector<kestro::http::SLoadedObject> objects;
    return objects;
}

// libcurl joins its name-lookup threads when a transfer's handle goes, so nothing of it still
// runs once the last holder has cleaned up its handles. What it left behind would keep every
// page a check ran.
void Unload(std::unique_ptr<const SLoadedCurl> library)
{
    std::lock_guard lock(LoadMutex());
    library->global_cleanup();
    dlclose(library->handle);
    const std::vector<kestro::http::SLoadedObject> now = kestro::http::LoadedObjects();
    const auto among = [](const std::vector<kestro::http::SLoadedObject>& objects,
                          const kestro::http::SLoadedObject& object) {
        return std::find(objects.begin(), objects.end(), object) != objects.end();
    };
    std::vector<kestro::http::SLoadedObject>& left = LeftBehind();
    std::erase_if(left, [&](const kestro::http::SLoadedObject& object) { return !among(now, object); });
    for (const kestro::http::SLoadedObject& object : now) {
        if (!among(library->loadedBefore, object) && !among(left, object))
            left.push_back(object);
    }
    kestro::http::DropUnmodifiedPages(left);
    // The libraries it shares with the program (the C library, the decompressors) keep only the
    // pages they had before it.
    std::vector<kestro::http::SLoadedObject> shared;
    for (const kestro::http::SLoadedObject& object : library->loadedBefore) {
        if (!among(left, object))
            shared.push_back(object);
    }
    kestro::http::DropUnmodifiedPagesMappedSince(library->pagesBefore, shared);
}

} // namespace

namespace kestro::http {

std::shared_ptr<const SCurlLibrary> UseCurlLibrary()
{
    std::lock_guard lock(LoadMutex());
    if (auto library = Current().lock())
        return library;
    std::unique_ptr<SLoadedCurl> loaded = Load();
    if (!loaded)
        return nullptr;
    std::shared_ptr<const SCurlLibrary> library(loaded.release(), [](const SCurlLibrary* l) {
        Unload(std::unique_ptr<const SLoadedCurl>(static_cast<const SLoadedCurl*>(l)));
    });
    Current() = library;
    return library;
}

} // namespace kestro::http
