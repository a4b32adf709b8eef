/*
 * Keeps one owned copy of the caption, which outlives the window and can be set before there is
 * one.
 */
#include "Window/WindowCaption.h"

#include <cstring>

#include "Platform/MemoryManager.h"
#include "Window/Window.h"
#include "host/window/Window.h"

namespace {

char* g_Caption = nullptr;

}  // namespace

void Window_SetCaption(const char* text)
{
    if (!text)
        text = "";
    const size_t length = strlen(text);
    // Copied before the old caption is freed, so the text may be the pointer Window_GetCaption
    // returned.
    auto* copy = static_cast<char*>(LX_ALLOC(length + 1, false));
    memcpy(copy, text, length + 1);
    MemoryManager_Free(g_Caption);
    g_Caption = copy;
    if (host::Window* window = Window_Handle())
        window->SetTitle(g_Caption);
}

const char* Window_GetCaption()
{
    return g_Caption ? g_Caption : "";
}
