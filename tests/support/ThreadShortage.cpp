// The pthread_create of every test program: refuses while a ThreadShortage
// lasts and hands every other start on to a sanitizer's interceptor, or else
// to the system's. It is strong: a sanitizer runtime linked into the program
// (clang's) defines pthread_create weakly itself.
#include "tests/support/ThreadShortage.h"

#include <dlfcn.h>
#include <pthread.h>

#include <cerrno>

namespace {

using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

}  // namespace

extern "C" __attribute__((weak)) int __interceptor_pthread_create(pthread_t* thread, const pthread_attr_t* attributes,
                                                                  void* (*entry)(void*), void* argument);

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*entry)(void*),
                              void* argument)
{
    static const Create next = __interceptor_pthread_create != nullptr
        ? &__interceptor_pthread_create
        : reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
    if (threadtest::g_Shortages.load() > 0) {
        ++threadtest::g_Refused;
        ++threadtest::t_RefusedHere;
        return EAGAIN;
    }
    return next(thread, attributes, entry, argument);
}
