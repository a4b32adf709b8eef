#include "Files/Networking/WebSocketClient.h"

// No WebSocket client exists to make.
WebSocketClient* WebSocketClient_Create(int32_t, const WebSocketURL&, const char*)
{
    return nullptr;
}
