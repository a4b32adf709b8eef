// The process-wide libcurl state of the transfers: the multi handle that
// drives them all and keeps their open connections, the shared store of
// cookies, name lookups and TLS sessions, and the trusted-CA setting.
#pragma once

#include <string>

#include "host/net/curl/CurlLibrary.h"

namespace host {

// Null until HttpOpenSession succeeded.
CURLSH* CurlSharedStore();
CURLM* CurlMultiHandle();
std::string CurlTrustedCaFile();

}  // namespace host
