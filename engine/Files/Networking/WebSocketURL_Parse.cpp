#include "Files/Networking/WebSocketClient.h"

// No WebSocket URL is understood: kinds 6 and 7 cannot connect.
bool WebSocketURL::Parse(const char*, bool, WebSocketURL*)
{
    return false;
}
