// libcurl is loaded when the first transfer or URL needs it, not with the
// program: it and the libraries it pulls in (HTTP/2, SSH, LDAP, Kerberos,
// RTMP and their own) are a good part of what the dynamic loader would
// otherwise map and relocate before main. The functions the transfers call
// are pointers of the same names in namespace host, so that their code reads
// as plain libcurl.
#pragma once

#include <curl/curl.h>

#define LX_CURL_FUNCTIONS(X)                                                                                           \
    X(curl_easy_cleanup)                                                                                               \
    X(curl_easy_getinfo)                                                                                               \
    X(curl_easy_init)                                                                                                  \
    X(curl_easy_setopt)                                                                                                \
    X(curl_easy_strerror)                                                                                              \
    X(curl_free)                                                                                                       \
    X(curl_global_init)                                                                                                \
    X(curl_multi_add_handle)                                                                                           \
    X(curl_multi_info_read)                                                                                            \
    X(curl_multi_init)                                                                                                 \
    X(curl_multi_perform)                                                                                              \
    X(curl_multi_poll)                                                                                                 \
    X(curl_multi_remove_handle)                                                                                        \
    X(curl_multi_setopt)                                                                                               \
    X(curl_multi_strerror)                                                                                             \
    X(curl_multi_wakeup)                                                                                               \
    X(curl_share_cleanup)                                                                                              \
    X(curl_share_init)                                                                                                 \
    X(curl_share_setopt)                                                                                               \
    X(curl_slist_append)                                                                                               \
    X(curl_slist_free_all)                                                                                             \
    X(curl_url)                                                                                                        \
    X(curl_url_cleanup)                                                                                                \
    X(curl_url_get)                                                                                                    \
    X(curl_url_set)                                                                                                    \
    X(curl_url_strerror)

namespace host {

#define LX_CURL_POINTER(name) extern decltype(&::name) name;
LX_CURL_FUNCTIONS(LX_CURL_POINTER)
#undef LX_CURL_POINTER

// Loads the library and fills the pointers; false (and the pointers left
// null) when it or one of its functions is missing, and the next call tries
// again. Any thread.
bool Curl_Load();

}  // namespace host
