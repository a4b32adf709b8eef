// The kinds are asked in a fixed order, so an object and a sprite of one
// name resolve to the object.
#include "Files/Tags/Asset.h"

#include <iterator>

#include "Files/AnimCurve/AnimCurve_Find.h"
#include "Files/Background/Background_Table.h"
#include "Files/Font/Font_Table.h"
#include "Files/Object/Object.h"
#include "Files/Path/Path_Table.h"
#include "Files/Room/Room_Table.h"
#include "Files/Script/Script.h"
#include "Files/Sequence/Sequence_Find.h"
#include "Files/Shader/Shader.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sprite/Sprite_Table.h"
#include "Files/TimeLine/TimeLine.h"
#include "Lumbrix/GameHeader.h"

namespace {

// One step of the name search: the type to report and the lookup to ask, which answers with a
// negative index when it does not know the name.
struct AssetFind {
    int32_t type;
    int32_t (*find)(const char* name);
};

// Backgrounds stand in the list as type 4 and answer as tile sets with version 2 data.
const AssetFind kFindOrder[] = {
    {ASSET_OBJECT, Object_FindByName},
    {ASSET_SPRITE, Sprite_Find},
    {ASSET_SOUND, Audio_FindSoundByName},
    {ASSET_BACKGROUND, Background_Find},
    {ASSET_PATH, Path_Find},
    {ASSET_FONT, Font_Find},
    {ASSET_TIMELINE, TimeLine_Find},
    {ASSET_SCRIPT, Script_FindId},
    {ASSET_ROOM, Room_Find},
    {ASSET_SHADER, Shader_Find},
    {ASSET_SEQUENCE, Sequence_FindByName},
    {ASSET_ANIMCURVE, AnimCurve_FindByName},
};

// A row's position is its type, so the order must follow AssetType: row 7 is fonts, and row 9
// repeats the background functions because tile sets share their table.
struct AssetNames {
    bool (*exists)(int32_t index);
    const char* (*name)(int32_t index);
};

// By type.
const AssetNames kNames[] = {
    {Object_Exists, Object_GetName},         {Sprite_Exists, Sprite_GetName},
    {Audio_AssetExists, Audio_GetSoundName}, {Room_Exists, Room_GetName},
    {Background_Exists, Background_GetName}, {Path_Exists, Path_GetName},
    {Script_Exists, Script_GetName},         {Font_Exists, Font_GetName},
    {TimeLine_Exists, TimeLine_GetName},     {Background_Exists, Background_GetName},
    {Shader_Exists, Shader_GetName},         {Sequence_Exists, Sequence_GetName},
    {AnimCurve_Exists, AnimCurve_GetName},
};

}  // namespace

int32_t Asset_FindByName(const char* name, int32_t* type)
{
    if (!name)
        return -1;
    for (const AssetFind& kind : kFindOrder) {
        const int32_t index = kind.find(name);
        // Index 0 is a valid hit, so just negative answers move on to the next kind. A background
        // found at index 3 returns 3, with type 9 for version 2 data and type 4 otherwise.
        if (index < 0)
            continue;
        *type = kind.type == ASSET_BACKGROUND && g_GameVersion2 ? int32_t(ASSET_TILESET) : kind.type;
        return index;
    }
    return -1;
}

const char* Asset_GetName(int32_t index, int32_t type)
{
    // The range test comes first because it guards the array access after it. Existence is asked
    // before the name since a name function may answer with a placeholder, as TimeLine_GetName
    // does with "<undefined>" for an empty slot.
    if (type < 0 || type >= int32_t(std::size(kNames)) || !kNames[type].exists(index))
        return nullptr;
    return kNames[type].name(index);
}
