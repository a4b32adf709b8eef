/*
 * Asks the kernel, without waiting, which handles of a set can be read now; on failure it returns
 * -1 and leaves ready untouched.
 */
#include "host/net/SocketPoll.h"

#include <poll.h>

#include <cerrno>
#include <vector>

namespace host {

int SocketPollReadableSet(const SocketHandle* handles, int count, bool* ready)
{
    std::vector<pollfd> entries(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        entries[size_t(i)] = pollfd{handles[i], POLLIN, 0};
    int result;
    do {
        result = poll(entries.data(), nfds_t(count), 0);
    } while (result < 0 && errno == EINTR);
    if (result < 0)
        return -1;
    // A hang-up or error counts as readable, since a read then returns at once.
    for (int i = 0; i < count; ++i)
        ready[i] = (entries[size_t(i)].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
    return result;
}

}  // namespace host
