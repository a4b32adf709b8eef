/*
 * Reports texture traffic on the output console. Both entry points hand their verb to one writer,
 * which looks up the texture's page among the texture groups and picks the wording from the
 * result.
 */
#include "Files/Graphics/Texture/Graphics_TextureLog.h"

#include "Files/Graphics/Texture/Graphics_TextureGroup.h"
#include "Files/Graphics_API/WinMetro/TexturesM.h"
#include "Platform/Console.h"

int32_t g_TextureDebugLevel = 0;

namespace {

void TextureLog_Write(const D3DTexture* texture, const char* what)
{
    // Page index -1 gets no line at any level.
    if (!texture || texture->pageIndex == -1)
        return;
    if (const TextureGroup* group = TextureGroup_FindByPage(texture->pageIndex)) {
        g_pOutputConsole->Output("Texture %s - Group: \"%s\", Texture ID: %d, Width: %d, Height %d\n", what,
                                 group->name ? group->name : "", texture->pageIndex, texture->width, texture->height);
        return;
    }
    // Reached only for a page in no group, so level 1 drops it.
    if (g_TextureDebugLevel > 1)
        g_pOutputConsole->Output("Texture %s - Group: None, Texture ID: %d, Width: %d, Height %d\n", what,
                                 texture->pageIndex, texture->width, texture->height);
}

}  // namespace

void Texture_LogFlushed(const D3DTexture* texture)
{
    TextureLog_Write(texture, "flushed");
}

void Texture_LogUnpacked(const D3DTexture* texture)
{
    TextureLog_Write(texture, "unpacked");
}
