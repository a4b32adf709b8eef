/*
 * An SDL event watch appends each text event's UTF-8 to one shared string; starting empties it,
 * and taking hands it over and leaves it empty.
 */
#include "tests/input/SdlTextWatch.h"

#include <SDL.h>

namespace {

std::string g_SdlText;

int WatchText(void*, SDL_Event* event)
{
    if (event->type == SDL_TEXTINPUT)
        g_SdlText += event->text.text;
    return 0;
}

}  // namespace

void SdlTextWatch_Start()
{
    g_SdlText.clear();
    SDL_AddEventWatch(WatchText, nullptr);
}

void SdlTextWatch_Stop()
{
    SDL_DelEventWatch(WatchText, nullptr);
}

std::string SdlTextWatch_Take()
{
    std::string text;
    text.swap(g_SdlText);
    return text;
}
