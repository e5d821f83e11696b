#pragma once

#include <dlfcn.h>

namespace platform {

// A system library opened by its soname when it is first needed instead of when the program
// starts. Each library the program links at start, with everything that library links, is
// loaded and relocated before the first window can show; the large ones the first screen
// has no use for (HTTP with its TLS, Kerberos and LDAP, the video player) wait until used.
// The library stays open for the rest of the program.
class LazyLibrary {
public:
    explicit LazyLibrary(const char* soname) : m_handle(dlopen(soname, RTLD_NOW | RTLD_LOCAL)) {}
    LazyLibrary(const LazyLibrary&) = delete;
    LazyLibrary& operator=(const LazyLibrary&) = delete;

    bool isOpen() const { return m_handle != nullptr; }

    // Sets `fn` to the library's function `name`; false, with `fn` null, if there is none.
    template <class F>
    bool resolve(F& fn, const char* name) const {
        fn = m_handle ? reinterpret_cast<F>(dlsym(m_handle, name)) : nullptr;
        return fn != nullptr;
    }

private:
    void* m_handle;
};

}  // namespace platform
