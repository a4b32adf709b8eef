/*
 * Keeps one text for the whole process. Readers and the writer take the same lock, and a read
 * returns a copy made under it.
 */
#include "host/window/offscreen/OffscreenClipboard.h"

#include <mutex>

namespace host {

namespace {

std::mutex g_Lock;
std::string g_Text;

}  // namespace

std::string OffscreenClipboard_GetText()
{
    std::lock_guard<std::mutex> lock(g_Lock);
    return g_Text;
}

bool OffscreenClipboard_HasText()
{
    std::lock_guard<std::mutex> lock(g_Lock);
    return !g_Text.empty();
}

void OffscreenClipboard_SetText(const std::string& text)
{
    std::lock_guard<std::mutex> lock(g_Lock);
    g_Text = text;
}

}  // namespace host
