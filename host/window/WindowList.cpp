#include "host/window/WindowList.h"

#include <algorithm>
#include <vector>

#include "host/window/Window.h"

namespace host {

namespace {

std::vector<Window*>& Windows()
{
    static std::vector<Window*> windows;
    return windows;
}

}  // namespace

void WindowList_Add(Window* window)
{
    Windows().push_back(window);
}

void WindowList_Remove(const Window* window)
{
    std::vector<Window*>& windows = Windows();
    windows.erase(std::remove(windows.begin(), windows.end(), window), windows.end());
}

bool WindowList_Contains(const Window* window)
{
    const std::vector<Window*>& windows = Windows();
    return window && std::find(windows.begin(), windows.end(), window) != windows.end();
}

void WindowList_PumpEvents()
{
    // A copy: a window's pump may not add or remove windows, but stay safe if it does.
    const std::vector<Window*> windows = Windows();
    for (Window* window : windows) {
        if (WindowList_Contains(window))
            window->PumpEvents();
    }
}

}  // namespace host
