// The server's side of the HTTP/1.1 upgrade to the WebSocket protocol: the
// checks of the client's request and the accept value of the answer.
#pragma once

#include <cstddef>
#include <string>

// The most bytes the head of an upgrade request may take.
constexpr size_t kWebSocketRequestCap = 16384;

// The length of a request's head, up to and with the empty line that ends
// it (a line ends at "\n", which "\r" may precede); 0 while that line has
// not arrived, and when it ends past the cap.
size_t WebSocketUpgrade_HeadLength(const char* block, size_t length);
// True while the bytes may still grow into the head of a request: they
// begin as "GET" does, no empty line ends them yet, and they are under the cap.
bool WebSocketUpgrade_HeadIncomplete(const char* block, size_t length);

// Null when the request may be upgraded, with its Sec-WebSocket-Key in key;
// otherwise the reason it may not. A value never runs past its line's end.
const char* WebSocketUpgrade_Check(const char* block, size_t length, std::string* key);

// base64 of the SHA-1 digest of the key followed by the protocol's fixed GUID.
std::string WebSocketUpgrade_AcceptValue(const std::string& key);

// The whole 101 answer that carries the accept value.
std::string WebSocketUpgrade_Answer(const std::string& key);
