// Every resource by (index, type): a name turned into its index and type,
// and back. Scripts are known by their ids (position + 100000).
#pragma once

#include <cstdint>

enum AssetType : int32_t {
    ASSET_OBJECT = 0,
    ASSET_SPRITE = 1,
    ASSET_SOUND = 2,
    ASSET_ROOM = 3,
    ASSET_BACKGROUND = 4,
    ASSET_PATH = 5,
    ASSET_SCRIPT = 6,
    ASSET_FONT = 7,
    ASSET_TIMELINE = 8,
    ASSET_TILESET = 9,
    ASSET_SHADER = 10,
    ASSET_SEQUENCE = 11,
    ASSET_ANIMCURVE = 12,
};

// The index of the first kind that knows the name (byte for byte), with its
// type; -1 with the type left as it was. Backgrounds are tile sets (type 9)
// for version 2 game data.
int32_t Asset_FindByName(const char* name, int32_t* type);
// Null for a type outside 0..12 or a resource that does not exist.
const char* Asset_GetName(int32_t index, int32_t type);
