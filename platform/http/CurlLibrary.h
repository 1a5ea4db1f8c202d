#pragma once
// libcurl, loaded while something needs it rather than for the whole run: with the TLS, LDAP,
// SSH and Kerberos libraries it brings, it costs about 5 MB of memory that a session which checks
// no page never uses, and that a session keeps for nothing once its check has ended.

#include <curl/curl.h>

#include <memory>

struct SCurlLibrary
{
    decltype(&curl_easy_init) easy_init;
    decltype(&curl_easy_cleanup) easy_cleanup;
    decltype(&curl_easy_reset) easy_reset;
    decltype(&curl_easy_setopt) easy_setopt;
    decltype(&curl_easy_getinfo) easy_getinfo;
    decltype(&curl_easy_strerror) easy_strerror;
    decltype(&curl_multi_init) multi_init;
    decltype(&curl_multi_cleanup) multi_cleanup;
    decltype(&curl_multi_add_handle) multi_add_handle;
    decltype(&curl_multi_remove_handle) multi_remove_handle;
    decltype(&curl_multi_perform) multi_perform;
    decltype(&curl_multi_info_read) multi_info_read;
    decltype(&curl_multi_poll) multi_poll;
    decltype(&curl_multi_wakeup) multi_wakeup;
    decltype(&curl_share_init) share_init;
    decltype(&curl_share_setopt) share_setopt;
    decltype(&curl_share_cleanup) share_cleanup;
    decltype(&curl_slist_append) slist_append;
    decltype(&curl_slist_free_all) slist_free_all;
    decltype(&curl_getdate) getdate;
};

namespace kestro::http {

// The library for as long as the caller holds it, from any thread: the first holder loads and
// sets it up, the last one to let go cleans it up and unloads it. Every handle made through it
// must be cleaned up before it is let go. Null when it can't be loaded.
std::shared_ptr<const SCurlLibrary> UseCurlLibrary();

} // namespace kestro::http
