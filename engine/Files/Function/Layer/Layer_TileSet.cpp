// Tile-set builtins: a tile set's texture value, its coordinates and its name.
#include "Files/Background/Background.h"
#include "Files/Background/Background_Table.h"
#include "Files/Code/Arguments.h"
#include "Files/Code/Result.h"
#include "Files/Code/Value/Array_FromReals.h"
#include "Files/Function/Layer/Layer_Rows.h"
#include "Files/Graphics/Texture/Graphics_Texture.h"
#include "Platform/ErrorPrint.h"

namespace {

// The tile set of argument 0, or null after the message.
const CBackground* TileSet_Arg(const RValue* args)
{
    const int32_t index = Arg_GetInt32(args, 0);
    // Checked before Background_Get is called, so texture and coordinate requests for an unknown
    // index both end in the same message.
    if (!Background_Exists(index)) {
        Error_Print("Trying to get texture from non-existing background.");
        return nullptr;
    }
    return Background_Get(index);
}

void F_TilesetGetTexture(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // With no such tile set the result is not written here; the message is the only effect.
    if (const CBackground* tileSet = TileSet_Arg(args))
        Result_SetPointer(result, tileSet->GetTexture());
}

// Goes through the tile set's texture value: GR_Texture_ValueUVs fills the buffer and the script
// receives it as an array of eight numbers.
void F_TilesetGetUVs(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const CBackground* tileSet = TileSet_Arg(args);
    if (!tileSet)
        return;
    // The size has to match both what GR_Texture_ValueUVs fills and the 8 passed to the array call
    // below.
    double uvs[8];
    GR_Texture_ValueUVs(tileSet->GetTexture(), uvs);
    Array_CreateFromReals(result, uvs, 8);
}

// Skips TileSet_Arg, so the message about a missing background is not printed here; the index goes
// directly to Background_GetName.
void F_TilesetGetName(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetString(result, Background_GetName(Arg_GetInt32(args, 0)));
}

}  // namespace

// Outside the unnamed namespace, but a const array at this level is still private to its file in
// C++.
const BuiltinRow kLayerTileSetRows[] = {
    {"tileset_get_texture", F_TilesetGetTexture, 1, 0},
    {"tileset_get_uvs", F_TilesetGetUVs, 1, 0},
    {"tileset_get_name", F_TilesetGetName, 1, 0},
};
const std::span<const BuiltinRow> g_LayerTileSetRows = kLayerTileSetRows;
