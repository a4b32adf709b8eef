// Skeleton sprites from files: an ".atlas" and a ".json" text beside each
// other, read through the file sandbox, with the page images their atlas names.
#include <cstring>
#include <string>

#include "Files/Animation/Atlas.h"
#include "Files/Animation/SkeletonAtlasPages.h"
#include "Files/Animation/SkeletonData.h"
#include "Files/Animation/SkeletonJson.h"
#include "Files/Animation/SkeletonSprite.h"
#include "Files/Animation/Skeleton_Error.h"
#include "Files/Animation/Skin.h"
#include "Files/IO/Files/LoadSave.h"
#include "Platform/Console.h"
#include "Platform/MemoryManager.h"

namespace {

// Holds one file's bytes for the length of a load and frees them at the end of the scope. Null
// bytes mean the file could not be read. Copying is disabled because two holders would free the
// same buffer.
struct FileText {
    uint8_t* bytes = nullptr;
    int32_t size = 0;

    explicit FileText(const std::string& name) { bytes = LoadSave_ReadSaveOrBundleFile(name.c_str(), &size); }
    ~FileText() { MemoryManager_Free(bytes); }
    FileText(const FileText&) = delete;
    FileText& operator=(const FileText&) = delete;

    const char* Text() const { return reinterpret_cast<const char*>(bytes); }
};

void PrintFirstRegionAndPage(const Atlas* atlas)
{
    // Either list may be empty in a parsed atlas, and the first element of both is read below.
    if (atlas->regionCount == 0 || atlas->pageCount == 0)
        return;
    const AtlasRegion* region = atlas->regions[0];
    g_pDebugConsole->Output("First region name: %s, x: %d, y: %d\n", region->name, region->x, region->y);
    const AtlasPage* page = atlas->pages[0];
    g_pDebugConsole->Output("First page name: %s, size: %d, %d\n", page->name, page->width, page->height);
}

bool ReadData(SkeletonSprite* sprite, const FileText& json)
{
    // The reader is created with the atlas, so the atlas must have been parsed before this.
    sprite->json = SkeletonJson_Create(sprite->atlas);
    if (sprite->json)
        sprite->data = SkeletonJson_ReadData(sprite->json, json.Text(), json.size);
    // Catches both failures, a reader that could not be made and a text that could not be read.
    // The first relies on the caller having emptied the sprite, which left data null.
    if (!sprite->data) {
        g_pDebugConsole->Output("Error: %s\n", sprite->json ? SkeletonJson_GetError(sprite->json) : "out of memory");
        return false;
    }
    const Skin* skin = sprite->data->defaultSkin;
    g_pDebugConsole->Output("Default skin name: %s\n", skin && skin->name ? skin->name : "");
    return true;
}

}  // namespace

bool SkeletonSprite_LoadFromPath(SkeletonSprite* sprite, const char* path)
{
    const char* slash = strrchr(path, '/');
    const char* backslash = strrchr(path, '\\');
    const char* separator = slash > backslash ? slash : backslash;
    if (!separator)
        return false;
    // The separator stays with the folder: "a/b/hero.json" gives "a/b/" and "hero". Only the last
    // extension is cut, so "hero.v2.json" gives "hero.v2".
    const std::string directory(path, size_t(separator - path) + 1);
    std::string name(separator + 1);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name.erase(dot);
    SkeletonPageQueue_Clear();
    return SkeletonSprite_LoadFromFiles(sprite, name.c_str(), directory.c_str());
}

bool SkeletonSprite_LoadFromFiles(SkeletonSprite* sprite, const char* name, const char* directory)
{
    // The old contents go before anything is read, so a failed load does not bring them back.
    SkeletonSprite_Free(sprite);
    sprite->premultiplied = false;
    const std::string base = std::string(directory) + name;
    const FileText atlas(base + ".atlas");
    const FileText json(base + ".json");
    if (!atlas.bytes || !json.bytes)
        return false;
    {
        // The scope covers only the parsing of the atlas and ends before the skeleton data is
        // read.
        SkeletonAtlas_OwnPagesScope own;
        sprite->atlas = Atlas_Parse(atlas.Text(), atlas.size, directory);
    }
    if (!sprite->atlas) {
        g_pDebugConsole->Output("Error: %s\n", Skeleton_LastErrorText());
        return false;
    }
    PrintFirstRegionAndPage(sprite->atlas);
    // When this fails the atlas stays in the sprite: its pages can still be counted, but
    // SkeletonSprite_IsLoaded answers false.
    return ReadData(sprite, json);
}
