// Arithmetic on tile words: the tile index and the mirror, flip and rotate flags.
#include "Files/Function/Layer/Layer_Args.h"
#include "Files/Function/Layer/Layer_Rows.h"
#include "Files/Layer/Tilemap.h"

namespace {

// The new word as a signed 32-bit number.
void TileBody_SetResult(RValue& result, uint32_t tile)
{
    // The cast makes words with the top bit set negative: 0x80000001 is handed back as
    // -2147483647, not 2147483649.
    Result_SetReal(result, int32_t(tile));
}

// A flag argument: on above 0.5.
bool TileBody_FlagArg(const RValue* args, int index)
{
    // The comparison is strict, so 0.5 itself is off, 0.6 is on and -1 is off. A value that is not
    // a number is off too, since comparing it gives false.
    return Arg_GetFloat(args, index) > 0.5f;
}

// Empty means index 0, so this is tile_set_index with a fixed 0; F_TileGetEmpty tests for the same
// index.
void F_TileSetEmpty(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (LayerArgs_Begin(result, argc, 1, "tile_set_empty() - wrong number of arguments"))
        TileBody_SetResult(result, Tile_SetIndex(LayerArgs_Tile(args, 0), 0));
}

// Works on values alone: the first argument is a word, the second the index to put in it, and the
// changed word is the result. No tilemap is touched, so the script has to store the new word
// itself.
void F_TileSetIndex(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (LayerArgs_Begin(result, argc, 2, "tile_set_index() - wrong number of arguments"))
        TileBody_SetResult(result, Tile_SetIndex(LayerArgs_Tile(args, 0), LayerArgs_Tile(args, 1)));
}

// The second argument switches the flag on or off rather than toggling it, so repeating a call
// with the same value gives the same word again.
void F_TileSetFlip(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (LayerArgs_Begin(result, argc, 2, "tile_set_flip() - wrong number of arguments"))
        TileBody_SetResult(result, Tile_SetFlag(LayerArgs_Tile(args, 0), TILE_FLIP, TileBody_FlagArg(args, 1)));
}

void F_TileSetMirror(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (LayerArgs_Begin(result, argc, 2, "tile_set_mirror() - wrong number of arguments"))
        TileBody_SetResult(result, Tile_SetFlag(LayerArgs_Tile(args, 0), TILE_MIRROR, TileBody_FlagArg(args, 1)));
}

// Rotate is a flag like mirror and flip, not an angle: 90 and 1 both turn it on, and 0 turns it
// off.
void F_TileSetRotate(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (LayerArgs_Begin(result, argc, 2, "tile_set_rotate() - wrong number of arguments"))
        TileBody_SetResult(result, Tile_SetFlag(LayerArgs_Tile(args, 0), TILE_ROTATE, TileBody_FlagArg(args, 1)));
}

// Only the index decides; the flags are not tested separately here.
void F_TileGetEmpty(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    // LayerArgs_Begin comes first in each builtin of this table, and the argument is read only
    // when it accepts the count.
    if (LayerArgs_Begin(result, argc, 1, "tilemap_tile_get_empty() - wrong number of arguments"))
        Result_SetReal(result, Tile_GetIndex(LayerArgs_Tile(args, 0)) == 0 ? 1.0 : 0.0);
}

void F_TileGetIndex(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    // The index goes straight to the result, without the signed conversion that TileBody_SetResult
    // gives a whole word.
    if (LayerArgs_Begin(result, argc, 1, "tilemap_tile_get_index() - wrong number of arguments"))
        Result_SetReal(result, Tile_GetIndex(LayerArgs_Tile(args, 0)));
}

// 1 when the flag is set in the word, else 0.
void TileBody_GetFlag(RValue& result, int argc, RValue* args, uint32_t flag, const char* countMessage)
{
    // The mask leaves a nonzero value when the flag is set, whatever bit it sits at, and the test
    // turns that into a plain 1. The count message comes from the caller because it names the
    // builtin.
    if (LayerArgs_Begin(result, argc, 1, countMessage))
        Result_SetReal(result, (LayerArgs_Tile(args, 0) & flag) ? 1.0 : 0.0);
}

void F_TileGetFlip(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    TileBody_GetFlag(result, argc, args, TILE_FLIP, "tilemap_tile_get_flip() - wrong number of arguments");
}

void F_TileGetMirror(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    TileBody_GetFlag(result, argc, args, TILE_MIRROR, "tilemap_tile_get_mirror() - wrong number of arguments");
}

void F_TileGetRotate(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    TileBody_GetFlag(result, argc, args, TILE_ROTATE, "tilemap_tile_get_rotate() - wrong number of arguments");
}

// The third value is the count each function checks for: 2 for the setters that take a new value,
// 1 for tile_set_empty and the getters.
const BuiltinRow kLayerTileRows[] = {
    {"tile_set_empty", F_TileSetEmpty, 1, 0},   {"tile_set_index", F_TileSetIndex, 2, 0},
    {"tile_set_flip", F_TileSetFlip, 2, 0},     {"tile_set_mirror", F_TileSetMirror, 2, 0},
    {"tile_set_rotate", F_TileSetRotate, 2, 0}, {"tile_get_empty", F_TileGetEmpty, 1, 0},
    {"tile_get_index", F_TileGetIndex, 1, 0},   {"tile_get_flip", F_TileGetFlip, 1, 0},
    {"tile_get_mirror", F_TileGetMirror, 1, 0}, {"tile_get_rotate", F_TileGetRotate, 1, 0},
};

}  // namespace

const std::span<const BuiltinRow> g_LayerTileRows = kLayerTileRows;
