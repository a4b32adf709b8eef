// Preloaded into a runner under test: the process can start no thread at
// all, as one at its pids or tasks limit finds.
#include <pthread.h>

#include <cerrno>

extern "C" int pthread_create(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*)
{
    return EAGAIN;
}
