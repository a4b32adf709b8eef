#include "host/window/sdl/SdlClipboard.h"

#include <SDL.h>

#include "host/window/sdl/SdlVideo.h"

namespace host {

namespace {

// Holds the video subsystem for one call; the game window keeps it alive
// beyond, so the display still finds this process as the owner of its text.
class VideoUse {
public:
    VideoUse() : m_ok(SdlVideo_Acquire()) { }
    ~VideoUse()
    {
        if (m_ok)
            SdlVideo_Release();
    }
    VideoUse(const VideoUse&) = delete;
    VideoUse& operator=(const VideoUse&) = delete;
    bool ok() const { return m_ok; }

private:
    bool m_ok;
};

}  // namespace

std::string SdlClipboard_GetText()
{
    VideoUse video;
    if (!video.ok() || !SDL_HasClipboardText())
        return {};
    char* text = SDL_GetClipboardText();
    std::string result = text ? text : "";
    SDL_free(text);
    return result;
}

bool SdlClipboard_HasText()
{
    VideoUse video;
    return video.ok() && SDL_HasClipboardText();
}

void SdlClipboard_SetText(const std::string& text)
{
    VideoUse video;
    if (video.ok())
        SDL_SetClipboardText(text.c_str());
}

}  // namespace host
