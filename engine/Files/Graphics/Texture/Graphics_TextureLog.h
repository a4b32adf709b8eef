// Console lines about texture traffic, while texture_debug_messages is on:
// level 1 names the pages of texture groups, level 2 and above every page.
#pragma once

#include <cstdint>

struct D3DTexture;

// 0 at start: no lines.
extern int32_t g_TextureDebugLevel;

// A GPU texture released, or set up.
void Texture_LogFlushed(const D3DTexture* texture);
void Texture_LogUnpacked(const D3DTexture* texture);
