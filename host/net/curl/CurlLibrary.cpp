#include "host/net/curl/CurlLibrary.h"

#include <mutex>

#include "host/system/Library.h"

namespace host {

#define LX_CURL_POINTER(name) decltype(&::name) name = nullptr;
LX_CURL_FUNCTIONS(LX_CURL_POINTER)
#undef LX_CURL_POINTER

namespace {

// libcurl's name to the loader; it has not changed since its version 7.16.
constexpr const char* kCurlSoname = "libcurl.so.4";

// Every function or none: a half-filled table would crash later, far from
// its cause. A library that resolved stays loaded for the rest of the run.
bool Resolve()
{
    void* library = Library_Open(kCurlSoname, nullptr);
    if (!library)
        return false;
    bool complete = true;
#define LX_CURL_RESOLVE(name)                                                                                          \
    name = reinterpret_cast<decltype(&::name)>(Library_Symbol(library, #name));                                        \
    complete = complete && name;
    LX_CURL_FUNCTIONS(LX_CURL_RESOLVE)
#undef LX_CURL_RESOLVE
    if (complete)
        return true;
#define LX_CURL_CLEAR(name) name = nullptr;
    LX_CURL_FUNCTIONS(LX_CURL_CLEAR)
#undef LX_CURL_CLEAR
    Library_Close(library);
    return false;
}

}  // namespace

// A load that failed is tried again by the next caller: the loader may only
// have lacked a free descriptor for a while.
bool Curl_Load()
{
    static std::mutex mutex;
    static bool loaded = false;
    std::lock_guard guard(mutex);
    if (!loaded)
        loaded = Resolve();
    return loaded;
}

}  // namespace host
