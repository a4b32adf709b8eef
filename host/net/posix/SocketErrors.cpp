// errno as the codes of the engine's socket error texts.
#include <cerrno>

#include "host/net/Socket.h"
#include "host/net/posix/SocketErrors.h"

namespace host {

namespace {

struct ErrorCode {
    int error;
    int code;
};

// Several errno values may share one code: EMFILE and ENFILE both become too many files, and a
// non-blocking connect still under way (EINPROGRESS) counts as would-block.
constexpr ErrorCode kCodes[] = {
    {EINTR, kSocketErrorInterrupted},
    {EBADF, kSocketErrorBadHandle},
    {EACCES, kSocketErrorAccess},
    {EPERM, kSocketErrorAccess},
    {EFAULT, kSocketErrorFault},
    {EINVAL, kSocketErrorInvalid},
    {EMFILE, kSocketErrorTooManyFiles},
    {ENFILE, kSocketErrorTooManyFiles},
    {EWOULDBLOCK, kSocketErrorWouldBlock},
    {EINPROGRESS, kSocketErrorWouldBlock},
    {EALREADY, kSocketErrorAlready},
    {ENOTSOCK, kSocketErrorNotSocket},
    {EDESTADDRREQ, kSocketErrorNoDestination},
    {EPROTOTYPE, kSocketErrorWrongProtocol},
    {EPROTONOSUPPORT, kSocketErrorNoProtocol},
    {EOPNOTSUPP, kSocketErrorNotSupported},
    {EISCONN, kSocketErrorIsConnected},
    {ETIMEDOUT, kSocketErrorTimedOut},
    {ECONNREFUSED, kSocketErrorRefused},
};

}  // namespace

// Zero stays zero, meaning no error; a value that is not in the table, such as EPIPE, becomes
// kSocketErrorOther.
int SocketErrorCode(int error)
{
    if (error == 0)
        return 0;
    for (const ErrorCode& entry : kCodes) {
        if (entry.error == error)
            return entry.code;
    }
    return kSocketErrorOther;
}

// Call it straight after the failing socket call, since a later library call may overwrite errno.
int SocketLastError()
{
    return SocketErrorCode(errno);
}

}  // namespace host
