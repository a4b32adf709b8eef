// The registrar of the resource family. The order is behaviour: a name
// looked up finds its first row; some rows exist only for version 2 data.
#include "Files/Code/Code_Function.h"
#include "Files/Function/Function_Resource.h"
#include "Files/Function/Function_SpriteBuiltins.h"
#include "Lumbrix/GameHeader.h"

namespace {

// A row pairs a script name with its C++ body and with what the registration loop needs to know
// about it.
struct ResourceFunction {
    const char* name;
    BuiltinFunction function;
    // Handed to Function_Add unchanged. It has to cover the highest index the body reads:
    // sprite_collision_mask reads up to args 8, so its row says 9.
    int32_t argc;
    bool versionTwoOnly;
};

// Several names may share one body: the two cache size rows and sprite_get_tpe all run
// F_SpriteZero, with argument counts of 2, 3 and 2.
const ResourceFunction kResourceFunctions[] = {
    {"sprite_exists", F_SpriteExists, 1, false},
    {"sprite_get_name", F_SpriteGetName, 1, false},
    {"sprite_get_number", F_SpriteGetNumber, 1, false},
    {"sprite_get_width", F_SpriteGetWidth, 1, false},
    {"sprite_get_height", F_SpriteGetHeight, 1, false},
    {"sprite_get_xoffset", F_SpriteGetXOffset, 1, false},
    {"sprite_get_yoffset", F_SpriteGetYOffset, 1, false},
    {"sprite_get_bbox_mode", F_SpriteGetBBoxMode, 1, false},
    {"sprite_get_bbox_left", F_SpriteGetBBoxLeft, 1, false},
    {"sprite_get_bbox_right", F_SpriteGetBBoxRight, 1, false},
    {"sprite_get_bbox_top", F_SpriteGetBBoxTop, 1, false},
    {"sprite_get_bbox_bottom", F_SpriteGetBBoxBottom, 1, false},
    {"sprite_collision_mask", F_SpriteCollisionMask, 9, false},
    {"sprite_set_cache_size", F_SpriteZero, 2, false},
    {"sprite_set_cache_size_ext", F_SpriteZero, 3, false},
    {"sprite_get_tpe", F_SpriteZero, 2, false},
    {"sprite_set_offset", F_SpriteSetOffset, 3, false},
    {"sprite_set_bbox_mode", F_SpriteSetBBoxMode, 2, false},
    {"sprite_set_bbox", F_SpriteSetBBox, 5, false},
    {"sprite_set_alpha_from_sprite", F_SpriteSetAlphaFromSprite, 2, false},
    {"sprite_add", F_SpriteAdd, 6, false},
    {"sprite_create_from_surface", F_SpriteCreateFromSurface, 9, false},
    {"sprite_add_from_surface", F_SpriteAddFromSurface, 8, false},
    {"sprite_replace", F_SpriteReplace, 7, false},
    {"sprite_save_strip", F_SpriteSaveStrip, 2, false},
    {"sprite_delete", F_SpriteDelete, 1, false},
    {"sprite_duplicate", F_SpriteDuplicate, 1, false},
    {"sprite_assign", F_SpriteAssign, 2, false},
    {"sprite_merge", F_SpriteMerge, 2, false},
    {"sprite_save", F_SpriteSave, 3, false},
    {"sprite_prefetch", F_SpritePrefetch, 1, false},
    {"sprite_prefetch_multi", F_SpritePrefetchMulti, 1, false},
    {"sprite_flush", F_SpriteFlush, 1, false},
    {"sprite_flush_multi", F_SpriteFlushMulti, 1, false},
    {"sprite_set_speed", F_SpriteSetSpeed, 3, true},
    {"sprite_get_speed_type", F_SpriteGetSpeedType, 1, true},
    {"sprite_get_speed", F_SpriteGetSpeed, 1, true},
    {"sprite_get_nineslice", F_SpriteGetNineslice, 1, false},
    {"sprite_set_nineslice", F_SpriteSetNineslice, 2, false},
    {"sprite_nineslice_create", F_SpriteNinesliceCreate, 0, false},
};

}  // namespace

// g_GameVersion2 is read while this runs, so it must already hold its final value by then; a later
// change adds or removes no rows.
void InitResourceFunctions()
{
    for (const ResourceFunction& row : kResourceFunctions) {
        // With g_GameVersion2 false the three speed rows are passed over and their names are not
        // added here. The rest are added in either case.
        if (!row.versionTwoOnly || g_GameVersion2)
            Function_Add(row.name, row.function, row.argc, false);
    }
}
