/*
 * Loads libcurl's functions lazily and runs its global set-up once.
 */
#include "platform/foundation/Curl.h"

#include "platform/foundation/LazyLibrary.h"

namespace platform {

const Curl* Curl::library() {
    // The function-local static is initialised once even under concurrent first calls. A failed
    // load or set-up caches null, and later calls return that null without retrying.
    static const Curl* const curl = []() -> const Curl* {
        static const LazyLibrary lib(TALVOR_CURL_SONAME);
        static Curl c;
        CURLcode (*global_init)(long) = nullptr;
        // The chain stops at the first missing symbol, and the global set-up runs only when every
        // function has resolved.
        const bool ok = lib.resolve(global_init, "curl_global_init") &&
                        lib.resolve(c.easy_init, "curl_easy_init") &&
                        lib.resolve(c.easy_setopt, "curl_easy_setopt") &&
                        lib.resolve(c.easy_perform, "curl_easy_perform") &&
                        lib.resolve(c.easy_getinfo, "curl_easy_getinfo") &&
                        lib.resolve(c.easy_strerror, "curl_easy_strerror") &&
                        lib.resolve(c.easy_cleanup, "curl_easy_cleanup") &&
                        lib.resolve(c.slist_append, "curl_slist_append") &&
                        lib.resolve(c.slist_free_all, "curl_slist_free_all");
        if (!ok || global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return nullptr;
        return &c;
    }();
    return curl;
}

}  // namespace platform
