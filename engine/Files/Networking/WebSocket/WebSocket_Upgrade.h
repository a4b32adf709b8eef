// The server's side of the HTTP/1.1 upgrade to the WebSocket protocol: the
// checks of the client's request and the accept value of the answer.
#pragma once

#include <cstddef>
#include <string>

// Null when the request may be upgraded, with its Sec-WebSocket-Key in key;
// otherwise the reason it may not. A value never runs past its line's end.
const char* WebSocketUpgrade_Check(const char* block, size_t length, std::string* key);

// base64 of the SHA-1 digest of the key followed by the protocol's fixed GUID.
std::string WebSocketUpgrade_AcceptValue(const std::string& key);

// The whole 101 answer that carries the accept value.
std::string WebSocketUpgrade_Answer(const std::string& key);
