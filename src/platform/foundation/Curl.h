#pragma once

#include <curl/curl.h>

namespace platform {

// libcurl's functions, from the library opened at the first request (see LazyLibrary).
struct Curl {
    CURL* (*easy_init)();
    CURLcode (*easy_setopt)(CURL*, CURLoption, ...);
    CURLcode (*easy_perform)(CURL*);
    CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...);
    const char* (*easy_strerror)(CURLcode);
    void (*easy_cleanup)(CURL*);
    curl_slist* (*slist_append)(curl_slist*, const char*);
    void (*slist_free_all)(curl_slist*);

    // The functions, with libcurl's global set-up done; null if libcurl cannot be opened.
    // Safe from any thread. The set-up is never torn down: request threads are detached and
    // may still be inside libcurl while the process exits.
    static const Curl* library();
};

}  // namespace platform
