// The process-wide libcurl state of the transfers: the shared store of
// cookies, name lookups and TLS sessions, the trusted-CA setting, and the
// easy handles kept for reuse with their open connections.
#pragma once

#include <string>

#include "host/net/curl/CurlLibrary.h"

namespace host {

// Null until HttpOpenSession succeeded.
CURLSH* CurlSharedStore();
std::string CurlTrustedCaFile();

// A handle for a transfer; null when none can be made. A shared one (with
// the cookie store) may be a kept one, its options reset and its
// connections open; the others are always new.
CURL* CurlTakeHandle(bool shared);
// Keeps a shared handle for a later transfer, or frees it.
void CurlReturnHandle(CURL* handle, bool shared);

}  // namespace host
