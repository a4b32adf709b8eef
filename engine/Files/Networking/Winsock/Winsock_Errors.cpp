/*
 * Maps the host layer's socket error codes to log lines. Winsock_LogLastError fetches the current
 * code, has Winsock_ErrorText search the table for it, and prints what is found.
 */
#include "Files/Networking/Winsock/Winsock.h"
#include "Platform/Console.h"

namespace {

struct ErrorText {
    int32_t code;
    const char* text;
};

// Keyed by the host layer's constants, so the table does not depend on their numbers. Each text
// brings its own line break, as the logger adds none.
constexpr ErrorText kTexts[] = {
    {host::kSocketErrorInterrupted, "Error (WSAEINTR): interrupted system call\n"},
    {host::kSocketErrorBadHandle, "Error (WSAEBADF): bad file number\n"},
    {host::kSocketErrorAccess, "Error (WSAEACCES): permission denied\n"},
    {host::kSocketErrorFault, "Error (WSAEFAULT): bad address\n"},
    {host::kSocketErrorInvalid, "Error (WSAEINVAL): invalid argument\n"},
    {host::kSocketErrorTooManyFiles, "Error (WSAEMFILE): too many open files\n"},
    {host::kSocketErrorWouldBlock, "Error (WSAEWOULDBLOCK): operation would block\n"},
    {host::kSocketErrorInProgress, "Error (WSAEINPROGRESS): operation now in progress\n"},
    {host::kSocketErrorAlready, "Error (WSAEALREADY): operation already in progress\n"},
    {host::kSocketErrorNotSocket, "Error (WSAENOTSOCK): socket operation on non-socket\n"},
    {host::kSocketErrorNoDestination, "Error (WSAEDESTADDRREQ): destination address required\n"},
    {host::kSocketErrorWrongProtocol, "Error (WSAEPROTOTYPE): protocol wrong type for socket\n"},
    {host::kSocketErrorNoProtocol, "Error (WSAEPROTONOSUPPORT): protocol not suppported\n"},
    {host::kSocketErrorNotSupported, "Error (WSAEOPNOTSUPP): operation not supported on socket\n"},
    {host::kSocketErrorTimedOut, "Error (WSAETIMEDOUT): Connection timed out.\n"},
    {host::kSocketErrorRefused, "Error (WSAECONNREFUSED): Connection refused.\n"},
    {host::kSocketErrorNoService, "Error (WSASERVICE_NOT_FOUND): (Winsock2)\n"},
};

}  // namespace

const char* Winsock_ErrorText(int32_t code)
{
    for (const ErrorText& entry : kTexts) {
        if (entry.code == code)
            return entry.text;
    }
    // A caller has to expect null for a code outside the table. The texts are string literals, so
    // they are not to be freed.
    return nullptr;
}

void Winsock_LogLastError()
{
    // Asks the host layer for its last error, not g_WinsockLastError, so call it right after the
    // call that failed.
    if (const char* text = Winsock_ErrorText(host::SocketLastError()))
        g_pDebugConsole->Output("%s", text);
}
