// Outside text as a skeleton atlas: read into pages and regions, or refused
// with an error text; every page made is disposed once.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "Files/Animation/Atlas.h"

namespace {

int32_t g_LivePages = 0;

void CreatePage(AtlasPage* page, const char*)
{
    ++g_LivePages;
    page->rendererObject = 1;
}

void DisposePage(AtlasPage* page)
{
    g_LivePages -= int32_t(page->rendererObject);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 16))
        return 0;
    Atlas_SetPageHooks(CreatePage, DisposePage);
    Atlas* atlas = Atlas_Parse(reinterpret_cast<const char*>(data), int32_t(size), "folder/");
    if (atlas) {
        for (int32_t i = 0; i < atlas->regionCount; ++i) {
            const AtlasRegion* region = atlas->regions[i];
            if (Atlas_FindRegion(atlas, region->name) == nullptr || region->u2 > 1.0f || region->v2 > 1.0f)
                abort();
        }
    }
    Atlas_Dispose(atlas);
    if (g_LivePages != 0)
        abort();
    return 0;
}
