/*
 * Keeps the runner's process flags and main thread id; Runner_IsMainThread is false everywhere
 * until Runner_RecordMainThread has run.
 */
#include "Lumbrix/RunnerState.h"

#include <thread>

uint8_t g_RunFlag = 0;
uint8_t g_QuitSeen = 0;
uint8_t g_RestartFlag = 0;
int32_t g_ExitCode = 0;

namespace {

std::thread::id g_MainThread;

}  // namespace

void Runner_RecordMainThread()
{
    g_MainThread = std::this_thread::get_id();
}

bool Runner_IsMainThread()
{
    return std::this_thread::get_id() == g_MainThread;
}
