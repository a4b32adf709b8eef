// The client's side of the HTTP/1.1 upgrade to the WebSocket protocol: the
// request it sends and its check of the server's 101 answer.
#pragma once

#include <cstddef>
#include <string>

// A new random Sec-WebSocket-Key (16 bytes from OpenSSL, in base64); empty
// when no random bytes can be had.
std::string WebSocketHandshake_NewKey();

// The upgrade request with the agent "Lumbrix"; the sub-protocol header
// only when one is given. False when the path or sub-protocol holds a line
// break or other control character, which would end the header early.
bool WebSocketHandshake_Request(const std::string& host, int port, bool secure, const std::string& path,
                                const std::string& key, const char* subProtocol, std::string* request);

enum class HandshakeAnswer { Incomplete, Accepted, Refused };

// Reads the answer at the start of the received bytes. Accepted once a
// whole "101" answer with Upgrade, Connection and the key's accept value
// arrived (used: its length, header included); Refused with the reason for
// any other answer, or one whose header passes 16 KiB.
HandshakeAnswer WebSocketHandshake_ReadAnswer(const char* bytes, size_t length, const std::string& key, size_t* used,
                                              std::string* reason);
