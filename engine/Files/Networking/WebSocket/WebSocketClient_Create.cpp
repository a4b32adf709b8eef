/*
 * Builds the stream-based client on the heap; the caller has to delete it.
 */
#include "Files/Networking/WebSocket/WebSocketClient.h"
#include "Files/Networking/WebSocket/WebSocketClient_Stream.h"

WebSocketClient* WebSocketClient_Create(int32_t socketId, const WebSocketURL& url, const char* subProtocol)
{
    return new StreamWebSocketClient(socketId, url, subProtocol);
}
