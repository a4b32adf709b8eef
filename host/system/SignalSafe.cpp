/*
 * Loops over raw writes until the whole buffer is out, and leaves through _exit.
 */
#include "host/system/SignalSafe.h"

#include <unistd.h>

#include <cerrno>

namespace host {

bool SignalSafe_Write(int descriptor, const void* bytes, size_t length)
{
    const auto* next = static_cast<const char*>(bytes);
    while (length > 0) {
        const ssize_t written = write(descriptor, next, length);
        if (written < 0 && errno == EINTR)
            continue;
        // A zero return fails too, since repeating it might never end.
        if (written <= 0)
            return false;
        // A write may be partial: 3 of 10 bytes leave 7 to go.
        next += written;
        length -= size_t(written);
    }
    return true;
}

void SignalSafe_Exit(int code)
{
    _exit(code);
}

}  // namespace host
