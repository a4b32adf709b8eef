#include "Files/Graphics/Graphics_Load.h"

#include "Files/Graphics/RenderStateManager.h"
#include "Files/Graphics_API/WinMetro/Graphics_DisplayM.h"
#include "Win32/Window.h"

int32_t GR_Texture_CreateFromImageScaled(const uint8_t*, uint32_t, bool)
{
    return -1;
}

bool GR_Texture_SetValue(int32_t, uint32_t)
{
    return false;
}

bool TextureGroup_LoadChunk(uint8_t*, uint32_t, uint8_t*)
{
    return true;
}

void TextureGroup_MapPages(const int32_t*, int32_t) {}

bool EmbeddedImage_Load(uint8_t*, uint32_t, uint8_t*)
{
    return true;
}

void Particle_InitShapeTextures() {}

bool GR_D3D_Init(int32_t width, int32_t height, uint32_t flags)
{
    return GR_D3D_Init(Window_Handle(), width, height, flags);
}

void RenderState_PushInitial()
{
    g_RenderStateManager.PushState();
}

void Draw_SetColour(uint32_t) {}
