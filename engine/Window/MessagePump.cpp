/*
 * Takes messages off the queue until it is empty or WM_QUIT arrives; a quit clears the run flag
 * and leaves the messages behind it unread.
 */
#include "Window/MessagePump.h"

#include "Files/Debug/Profiler.h"
#include "Lumbrix/RunnerState.h"
#include "host/window/MessageQueue.h"

void ProcessMessages()
{
    ProfilerScope section(PROFILE_PROCESS_MESSAGES);
    if (!Runner_IsMainThread())
        return;
    host::Message message;
    while (host::PeekMessage(&message)) {
        if (message.message == host::WM_QUIT) {
            g_RunFlag = 0;
            g_QuitSeen = 1;
            return;
        }
        host::TranslateMessage(message);
        host::DispatchMessage(message);
    }
}
