/*
 * Shows the splash image for a few frames while the game starts. Splash_Show runs the frames and
 * calls Splash_Draw in each; that gets the texture from Splash_Texture, fits it with Letterbox and
 * queues one quad. The texture, the file data and the draw count live in g_Splash between calls. A
 * final call with a negative step releases what is no longer needed.
 */
#include "Win32/Splash.h"

#include "Files/Graphics/Graphics_Display.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Graphics/Graphics_RenderState.h"
#include "Files/Graphics/Texture/Graphics_Texture.h"
#include "Files/Graphics_API/WinMetro/Graphics_DisplayM.h"
#include "Files/Graphics_API/WinMetro/TexturesM.h"
#include "Files/Graphics_API/WinMetro/VertexBuilderM.h"
#include "Files/IO/Files/LoadSave.h"
#include "Lumbrix/CommandLine.h"
#include "Lumbrix/GameHeader.h"
#include "Platform/MemoryManager.h"
#include "Window/MessagePump.h"
#include "host/system/Clock.h"

namespace {

constexpr const char* kSplashFile = "splash.png";
constexpr int32_t kBuiltinSplash = 17;
constexpr int32_t kSteps = 5;
// Waited before each draw except the very first, so the five steps of a first pass take about 4 x
// 0.5 = 2 seconds.
constexpr int64_t kPauseMicroseconds = 500000;

struct SplashState {
    uint8_t* data = nullptr;  // until a texture takes it over
    int32_t size = 0;
    D3DTexture* texture = nullptr;
    bool builtin = false;  // the texture is built-in image 17
    int32_t drawCount = 0;
};
SplashState g_Splash;

// In these two modes Splash_Available still answers true, so Splash_Show presents its frames
// cleared to black, without image or pauses.
bool NoImage()
{
    return g_GameHeader.splashMode == 1 || g_GameHeader.splashMode == 4;
}

bool FromBuiltin()
{
    return (g_GameHeader.flags & GAME_FLAG_BUILTIN_SPLASH) != 0;
}

// The texture once made; null when there is none to draw.
D3DTexture* Splash_Texture()
{
    // A texture is reused while the game header asks for the same kind of image, built-in or file.
    if (g_Splash.texture && g_Splash.builtin == FromBuiltin())
        return g_Splash.texture;
    // A kept texture of another game's splash.
    GR_D3D_FreeTexture(g_Splash.texture);
    g_Splash.texture = nullptr;
    g_Splash.builtin = FromBuiltin();
    if (g_Splash.builtin) {
        g_Splash.texture = GR_GetBuiltinImageTexture(kBuiltinSplash);
        return g_Splash.texture;
    }
    if (!LoadSave_FileExistsInBundle(kSplashFile))
        return nullptr;
    // Data left from an earlier step whose texture could not be made is used again rather than
    // read a second time.
    if (!g_Splash.data) {
        g_Splash.data = LoadSave_ReadBundleFile(kSplashFile, &g_Splash.size);
        if (!g_Splash.data)
            return nullptr;
    }
    // The texture owns the file data from here on.
    g_Splash.texture = GR_D3D_CreateTextureFromImage(g_Splash.data, g_Splash.size, nullptr, false);
    // On failure the data remains ours, for another try or for Splash_Finish to free.
    if (g_Splash.texture)
        g_Splash.data = nullptr;
    return g_Splash.texture;
}

// The quad that shows the whole image inside the window without stretching it.
void Letterbox(float imageWidth, float imageHeight, float windowWidth, float windowHeight, float quad[4])
{
    quad[0] = 0.0f;
    quad[1] = 0.0f;
    quad[2] = windowWidth;
    quad[3] = windowHeight;
    // Without a height there is no ratio to compute, so the quad stays the whole window.
    if (imageHeight == 0.0f || windowHeight == 0.0f)
        return;
    const float r = windowWidth / windowHeight;
    const float a = imageWidth / imageHeight;
    // The window is wider than the image, so bars go left and right: a 400x400 image in 800x600
    // has b = (1 - 1 / 1.333) / 2 = 0.125 and spans x from 100 to 700.
    if (r > a) {
        const float b = (1.0f - a / r) / 2.0f;
        quad[0] = b * windowWidth;
        quad[2] = (1.0f - b) * windowWidth;
    } else if (r < a) {
        // The window is taller in proportion, so bars go above and below: an 800x400 image in
        // 800x600 has c = 1/6 and spans y from 100 to 500.
        const float c = (1.0f - r / a) / 2.0f;
        quad[1] = c * windowHeight;
        quad[3] = (1.0f - c) * windowHeight;
    }
}

void Splash_Finish()
{
    MemoryManager_Free(g_Splash.data);
    g_Splash.data = nullptr;
    g_Splash.size = 0;
    // A built-in texture is kept for the next pass, where Splash_Texture can hand it out again.
    if (g_Splash.texture && !NoImage() && !FromBuiltin()) {
        GR_D3D_FreeTexture(g_Splash.texture);
        g_Splash.texture = nullptr;
    }
}

}  // namespace

bool Splash_Available()
{
    return NoImage() || FromBuiltin() || LoadSave_FileExistsInBundle(kSplashFile);
}

// Only the sign of step matters; the pause depends on the draw count. The caller has to start and
// end the frame around this call.
int32_t Splash_Draw(int32_t step)
{
    if (step < 0) {
        Splash_Finish();
        return 0;
    }
    if (NoImage())
        return 0;
    D3DTexture* texture = Splash_Texture();
    if (!texture)
        return 0;
    const float windowWidth = float(g_Display.displayWidth);
    const float windowHeight = float(g_Display.displayHeight);
    float quad[4];
    Letterbox(float(texture->width), float(texture->height), windowWidth, windowHeight, quad);
    Graphics_SetView(0.0f, 0.0f, windowWidth, windowHeight, 0.0f);
    auto* v = static_cast<VertexTextured*>(VertexBuilder_Allocate(PRIM_TRIANGLEFAN, texture, VFORMAT_TEXTURED, 4));
    const uint32_t white = 0xFFFFFFFF;
    // The corners go round the quad from the top left, the order in which a fan covers it with two
    // triangles.
    v[0] = {0.0f, 0.0f, white, quad[0], quad[1], 0.0f};
    v[1] = {1.0f, 0.0f, white, quad[2], quad[1], 0.0f};
    v[2] = {1.0f, 1.0f, white, quad[2], quad[3], 0.0f};
    v[3] = {0.0f, 1.0f, white, quad[0], quad[3], 0.0f};
    // The new quad is not presented until the caller ends the frame, so the previous picture stays
    // up during the pause.
    if (g_Splash.drawCount >= 1)
        host::SleepMicroseconds(kPauseMicroseconds);
    return ++g_Splash.drawCount;
}

void Splash_Show()
{
    if (g_CommandLine.headless || !Splash_Available())
        return;
    // The filter is global state: it is switched on for the scaled image and put back afterwards
    // for the game.
    const bool linear = Graphics_GetTextureFilter();
    Graphics_SetTextureFilterAll(true);
    for (int32_t step = 0; step < kSteps; ++step) {
        Start_Frame();
        GR_Draw_Clear(0xFF000000u);
        Splash_Draw(step);
        End_Frame(true);
        ProcessMessages();
        VertexBuilder_Flush();
    }
    Graphics_SetTextureFilterAll(linear);
    Splash_Draw(-1);
}
