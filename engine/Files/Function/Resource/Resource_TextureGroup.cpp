// Texture and texture-group builtins: texture pages set up on the GPU ahead
// of use, released and asked about, by page or by group; the contents of a
// group; and the console lines about texture traffic.
#include <vector>

#include "Files/Code/Arguments.h"
#include "Files/Code/Result.h"
#include "Files/Code/Value/Array_FromReals.h"
#include "Files/Function/Resource/Resource_Rows.h"
#include "Files/Graphics/Texture/Graphics_Texture.h"
#include "Files/Graphics/Texture/Graphics_TextureGroup.h"
#include "Files/Graphics/Texture/Graphics_TextureLog.h"
#include "Files/Graphics_API/WinMetro/TexturesM.h"
#include "Lumbrix/GameData.h"
#include "Platform/Console.h"
#include "Platform/ErrorPrint.h"

namespace {

// The page's GPU texture; null when the page or its texture is missing.
D3DTexture* TextureGroup_PageTexture(int32_t page)
{
    // Both steps can come up empty: there may be no record for the number, or a record that has no
    // texture.
    const TexturePage* record = GR_Texture_GetPage(page);
    return record ? record->texture : nullptr;
}

// Runs the action on the page of a number, or on each page of a named group
// in list order; false when a page has no texture or the group is unknown.
template <typename Action>
bool TextureGroup_ForEachPage(const RValue* args, const char* form, Action action)
{
    // Only a string is taken as a group name; every other kind is converted to a page number.
    if (RValue_Kind(&args[0]) != VALUE_STRING) {
        D3DTexture* texture = TextureGroup_PageTexture(Arg_GetInt32(args, 0));
        // The action is not called without a texture, so the actions below need no null check.
        return texture && action(texture);
    }
    const char* name = Arg_GetString(args, 0);
    const TextureGroup* group = TextureGroup_FindByName(name);
    if (!group) {
        // The name may be null, and printing a null with %s is undefined, so an empty text stands
        // in for it.
        g_pDebugConsole->Output("%s(): Texture group %s not found\n", form, name ? name : "");
        return false;
    }
    // Starts as true, so a group with no pages counts as a success, and texture_is_ready answers 1
    // for it.
    bool all = true;
    for (int32_t i = 0; i < group->textureCount; ++i) {
        D3DTexture* texture = TextureGroup_PageTexture(group->textures[i]);
        // The earlier result comes last on purpose, so the action still runs after a failure. With
        // three pages of which the second has no texture, the first and third are acted on and the
        // answer is false. With all in front, the third would be skipped.
        all = texture && action(texture) && all;
    }
    return all;
}

void F_TextureIsReady(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // A group is ready only when each of its pages has the set-up flag. A missing page or unknown
    // group gives 0, the same as a texture not set up yet.
    const bool ready = TextureGroup_ForEachPage(
        args, "texture_is_ready", [](const D3DTexture* texture) { return (texture->flags & TEXFLAG_SET_UP) != 0; });
    Result_SetReal(result, ready ? 1.0 : 0.0);
}

void F_TexturePrefetch(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // The action returns true because there is nothing to judge; the combined answer is dropped,
    // and the script gets -1 whether or not a page was found.
    TextureGroup_ForEachPage(args, "texture_prefetch", [](D3DTexture* texture) {
        GR_D3D_PrefetchTexture(texture);
        return true;
    });
    Result_SetReal(result, -1.0);
}

void F_TextureFlush(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // The same walk as in texture_prefetch with the opposite action. The vertex builder is not
    // flushed here, unlike in sprite_flush.
    TextureGroup_ForEachPage(args, "texture_flush", [](D3DTexture* texture) {
        GR_D3D_FlushTexture(texture);
        return true;
    });
    Result_SetReal(result, -1.0);
}

// Reads count packed 32-bit numbers from raw game data, so a count of 3 reads at byte offsets 0, 4
// and 8. A null list or a count of 0 or less gives an empty vector.
std::vector<double> TextureGroup_ReadList(const uint8_t* list, int32_t count)
{
    std::vector<double> values;
    // The index is widened before it is multiplied by 4, so the offset cannot overflow 32 bits.
    for (int32_t i = 0; list && i < count; ++i)
        values.push_back(GameData_ReadS32(list + 4 * int64_t(i)));
    return values;
}

// The list of the named group; an unknown group gives an empty array.
template <typename List>
void TextureGroup_GetList(RValue& result, int argc, const RValue* args, const char* message, List list)
{
    // A wrong count gives the number -1 and not an array, so it differs from an unknown group.
    if (argc != 1) {
        Error_Print("%s", message);
        Result_SetReal(result, -1.0);
        return;
    }
    const TextureGroup* group = TextureGroup_FindByName(Arg_GetString(args, 0));
    // The list function is called only for a group that was found. An unknown one is not reported
    // here, unlike in TextureGroup_ForEachPage.
    const std::vector<double> values = group ? list(*group) : std::vector<double>();
    Array_CreateFromReals(result, values.data(), int32_t(values.size()));
}

void F_TextureGroupGetTextures(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    TextureGroup_GetList(result, argc, args, "texturegroup_get_textures() - needs the name of the texture group",
                         [](const TextureGroup& group) {
                             // The page numbers are kept as a plain array and not as raw game
                             // data, so the vector is built from the pointer range and each number
                             // becomes a double.
                             return std::vector<double>(group.textures, group.textures + group.textureCount);
                         });
}

void F_TextureGroupGetSprites(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    // Sprites, fonts and tilesets each have their own list and count in the group; the three
    // getters differ only in which pair they give to TextureGroup_ReadList.
    TextureGroup_GetList(
        result, argc, args, "texturegroup_get_sprites() - needs the name of the texture group",
        [](const TextureGroup& group) { return TextureGroup_ReadList(group.sprites, group.spriteCount); });
}

void F_TextureGroupGetFonts(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    TextureGroup_GetList(result, argc, args, "texturegroup_get_fonts() - needs the name of the texture group",
                         [](const TextureGroup& group) { return TextureGroup_ReadList(group.fonts, group.fontCount); });
}

void F_TextureGroupGetTilesets(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    TextureGroup_GetList(
        result, argc, args, "texturegroup_get_tilesets() - needs the name of the texture group",
        [](const TextureGroup& group) { return TextureGroup_ReadList(group.tilesets, group.tilesetCount); });
}

void F_TextureDebugMessages(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // The level is stored as given, with no range check, in a global that outlasts the call.
    g_TextureDebugLevel = Arg_GetInt32(args, 0);
    Result_SetReal(result, -1.0);
}

}  // namespace

// The first three rows accept a page number or a group name. The texturegroup rows read a name
// only and check argc themselves.
const BuiltinRow kResourceTextureGroupRows[] = {
    {"texture_is_ready", F_TextureIsReady, 1, 0},
    {"texture_prefetch", F_TexturePrefetch, 1, 0},
    {"texture_flush", F_TextureFlush, 1, 0},
    {"texturegroup_get_textures", F_TextureGroupGetTextures, 1, 0},
    {"texturegroup_get_sprites", F_TextureGroupGetSprites, 1, 0},
    {"texturegroup_get_fonts", F_TextureGroupGetFonts, 1, 0},
    {"texturegroup_get_tilesets", F_TextureGroupGetTilesets, 1, 0},
    {"texture_debug_messages", F_TextureDebugMessages, 1, 0},
};
const std::span<const BuiltinRow> g_ResourceTextureGroupRows = kResourceTextureGroupRows;
