// Free-standing tile elements on layers: made, destroyed, tested, and their
// fields set and read. Most count messages quote the builtin's name.
#include "Files/Code/Value/Array_FromReals.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Files/Function/Layer/Layer_ElementFields.h"
#include "Files/Function/Layer/Layer_Rows.h"

namespace {

// A number truncated toward zero, kept to its low 32 bits as colours are.
int32_t TileElement_Truncated(const RValue* args, int index)
{
    // The unsigned steps drop the high bits by wrapping instead of overflowing: 4278190080, which
    // is 0xFF000000, is stored as -16777216, and -1.5 becomes -1.
    return int32_t(uint32_t(uint64_t(Real_ToInt64(Arg_GetFloat(args, index)))));
}

// Anything but exactly 0 shows the tile; so does a value that is not a number.
bool TileElement_Shown(const RValue* args, int index)
{
    // So 0.3 and -1 show the tile, and both 0 and -0 hide it. This differs from a test against
    // 0.5, which would hide it at 0.3.
    return Arg_GetFloat(args, index) != 0.0f;
}

// The region of arguments 1 to 4.
void TileElement_ReadRegion(CLayerTileElement& tile, const RValue* args)
{
    // The positions are fixed, so a caller whose region starts later has to shift the argument
    // pointer, as layer_tile_create does.
    tile.left = Arg_GetIndex(args, 1);
    tile.top = Arg_GetIndex(args, 2);
    tile.width = Arg_GetIndex(args, 3);
    tile.height = Arg_GetIndex(args, 4);
}

// Reads the four numbers into a scratch element first and only then finds the tile, so an argument
// that raises an error cannot leave the tile with half a new region. Returns the changed tile, or
// null when the id finds none.
CLayerTileElement* TileElement_StoreRegion(const RValue* args, int32_t id, ElementFind<CLayerTileElement> find)
{
    CLayerTileElement region;
    TileElement_ReadRegion(region, args);
    CLayerTileElement* tile = find(id);
    if (!tile)
        return nullptr;
    // Copied one by one on purpose of scope: assigning the whole scratch element would also
    // overwrite the tile's id, list link, position and the rest.
    tile->left = region.left;
    tile->top = region.top;
    tile->width = region.width;
    tile->height = region.height;
    return tile;
}

// Gives the array as left, top, width, height, the same order in which layer_tile_region takes
// them after the id, so a script can pass the entries back unchanged.
void TileElement_LoadRegion(const CLayerTileElement& tile, RValue& result)
{
    Array_CreateFromReals(result, {double(tile.left), double(tile.top), double(tile.width), double(tile.height)});
}

// Each name is the position of its row in kTileElementFields: TILE_ELEMENT_SPRITE is 0 and
// TILE_ELEMENT_REGION is 7, the eighth row. A name added or moved here needs the same change in
// the table, or a builtin would be built from another field's row.
enum TileElementField {
    TILE_ELEMENT_SPRITE,
    TILE_ELEMENT_XSCALE,
    TILE_ELEMENT_YSCALE,
    TILE_ELEMENT_BLEND,
    TILE_ELEMENT_ALPHA,
    TILE_ELEMENT_X,
    TILE_ELEMENT_Y,
    // One entry stands for four fields, left, top, width and height. That is why its row has its
    // own store and load functions and ends with a count of 5: the id and four numbers.
    TILE_ELEMENT_REGION,
    TILE_ELEMENT_VISIBLE,
};

using TileField = ElementField<CLayerTileElement>;

// In the order of TileElementField.
constexpr TileField kTileElementFields[] = {
    {"layer_tile_change", "layer_tile_get_sprite", ElementField_Store<&CLayerTileElement::spriteIndex, Arg_GetInt32>,
     ElementField_Load<&CLayerTileElement::spriteIndex>, -1, "\"layer_tile_change\"() - wrong number of arguments",
     "\"layer_tile_get_sprite\"() - wrong number of arguments"},
    {"layer_tile_xscale", "layer_tile_get_xscale", ElementField_Store<&CLayerTileElement::xscale, Arg_GetFloat>,
     ElementField_Load<&CLayerTileElement::xscale>, 1, "\"layer_tile_xscale\"() - wrong number of arguments",
     "\"layer_tile_get_xscale\"() - wrong number of arguments"},
    {"layer_tile_yscale", "layer_tile_get_yscale", ElementField_Store<&CLayerTileElement::yscale, Arg_GetFloat>,
     ElementField_Load<&CLayerTileElement::yscale>, 1, "\"layer_tile_yscale\"() - wrong number of arguments",
     "\"layer_tile_get_yscale\"() - wrong number of arguments"},
    {"layer_tile_blend", "layer_tile_get_blend", ElementField_Store<&CLayerTileElement::blend, TileElement_Truncated>,
     ElementField_LoadColour<&CLayerTileElement::blend>, 0, "\"layer_tile_blend\"() - wrong number of arguments",
     "\"layer_tile_get_blend\"() - wrong number of arguments"},
    {"layer_tile_alpha", "layer_tile_get_alpha", ElementField_Store<&CLayerTileElement::alpha, Arg_GetFloat>,
     ElementField_Load<&CLayerTileElement::alpha>, 0, "\"layer_tile_alpha\"() - wrong number of arguments",
     "\"layer_tile_get_alpha\"() - wrong number of arguments"},
    {"layer_tile_x", "layer_tile_get_x", ElementField_Store<&CLayerTileElement::x, Arg_GetFloat>,
     ElementField_Load<&CLayerTileElement::x>, 0, "\"layer_tile_x\"() - wrong number of arguments",
     "\"layer_tile_get_x\"() - wrong number of arguments"},
    {"layer_tile_y", "layer_tile_get_y", ElementField_Store<&CLayerTileElement::y, Arg_GetFloat>,
     ElementField_Load<&CLayerTileElement::y>, 0, "\"layer_tile_y\"() - wrong number of arguments",
     "\"layer_tile_get_y\"() - wrong number of arguments"},
    {"layer_tile_region", "layer_tile_get_region", TileElement_StoreRegion, TileElement_LoadRegion, -1,
     "layer_tile_region() - wrong number of arguments", "layer_tile_get_region() - wrong number of arguments", 5},
    {"layer_tile_visible", "layer_tile_get_visible", ElementField_Store<&CLayerTileElement::visible, TileElement_Shown>,
     ElementField_Load<&CLayerTileElement::visible>, 0, "\"layer_tile_visible\"() - wrong number of arguments",
     "\"layer_tile_get_visible\"() - wrong number of arguments"},
};

// Ties the field table to the lookup for tile elements. ElementField_Setter and
// ElementField_Getter take this type with a TileElementField value to make the builtin rows at the
// end.
struct TileFamily {
    // A reference to the table, so its rows are not copied and its array length is kept in the
    // type.
    static constexpr const auto& kFields = kTileElementFields;
    static CLayerTileElement* Find(int32_t id)
    {
        // The cast depends on asking for LAYER_ELEMENT_TILE; changing the kind here without the
        // cast would treat another element type as a tile. A null stays null through the cast.
        return static_cast<CLayerTileElement*>(Layer_FindTargetElement(id, LAYER_ELEMENT_TILE));
    }
};

// With one argument any element of the id counts; with a layer, only a tile element on it.
bool TileElement_Exists(int argc, const RValue* args)
{
    // The two forms can disagree: the id of a tilemap element counts as existing when passed
    // alone, but not when its layer is passed with it.
    if (argc == 1)
        return LayerArgs_Element(args, 0) != nullptr;
    const LayerArgs_LayerRef ref = LayerArgs_ReadLayer(args, 0);
    const int32_t id = Arg_GetInt32(args, 1);
    const CLayer* layer = LayerArgs_FindLayer(ref);
    // An unknown layer counts as not holding the tile, and no message is printed here.
    return layer && LayerArgs_LayerHolds(layer, id, LAYER_ELEMENT_TILE);
}

void F_LayerTileExists(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    // Set before the count check, so a call with a wrong count answers 0 after its error print.
    Result_SetReal(result, 0.0);
    if (argc != 1 && argc != 2) {
        Error_Print("layer_tile_exists() - takes one or two parameters");
        return;
    }
    Result_SetReal(result, TileElement_Exists(argc, args) ? 1.0 : 0.0);
}

// Makes a tile element from a layer, a position, a sprite and a region, adds it to the layer and
// gives back the number Layer_AddElement returns.
void F_LayerTileCreate(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (!LayerArgs_Begin(result, argc, 8, "layer_tile_create() - wrong number of arguments"))
        return;
    // Every argument is read before the layer is looked up and the pool gives
    // a record: a bad one raises a script error.
    const LayerArgs_LayerRef ref = LayerArgs_ReadLayer(args, 0);
    const float x = Arg_GetFloat(args, 1);
    const float y = Arg_GetFloat(args, 2);
    const int32_t sprite = Arg_GetInt32(args, 3);
    CLayerTileElement region;
    // Shifted by 3 so that the helper's arguments 1 to 4 are this call's arguments 4 to 7: left,
    // top, width and height. Argument 7 is the last of the eight.
    TileElement_ReadRegion(region, args + 3);
    CLayer* layer = LayerArgs_FindLayer(ref);
    // Leaving here is free of cleanup because no pool record has been taken yet; the result stays
    // as LayerArgs_Begin set it.
    if (!layer) {
        g_pDebugConsole->Output("layer_tile_create() - could not find specified layer in current room\n");
        return;
    }
    // Scale, blend and alpha are not written below, so the new tile keeps whatever values the
    // pool's record comes with.
    auto* tile = static_cast<CLayerTileElement*>(ElementPool_Take(LAYER_ELEMENT_TILE));
    tile->x = x;
    tile->y = y;
    tile->spriteIndex = sprite;
    tile->left = region.left;
    tile->top = region.top;
    tile->width = region.width;
    tile->height = region.height;
    tile->visible = true;
    CRoom* room = Layer_GetTargetRoomObj();
    // The fields are filled before the element joins the layer, so it is not listed half set. The
    // last argument is true only when the target room is also Room_Current.
    Result_SetReal(result, Layer_AddElement(room, layer, tile, room == Room_Current));
}

void F_LayerTileDestroy(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    // Only the id and the target room are passed, with no kind; layer_tilemap_destroy makes the
    // same call.
    if (LayerArgs_Begin(result, argc, 1, "layer_tile_destroy() - wrong number of arguments"))
        Layer_DeleteElement(Layer_GetTargetRoomObj(), Arg_GetInt32(args, 0), true, false);
}

// The first three rows are written by hand; the others come from kTileElementFields through
// TileFamily. A new field therefore needs an enum name, a table row at the same position, and a
// setter and a getter entry here.
const BuiltinRow kLayerTileElementRows[] = {
    {"layer_tile_exists", F_LayerTileExists, 2, 0},          {"layer_tile_create", F_LayerTileCreate, 8, 0},
    {"layer_tile_destroy", F_LayerTileDestroy, 1, 0},        ElementField_Setter<TileFamily, TILE_ELEMENT_SPRITE>(),
    ElementField_Setter<TileFamily, TILE_ELEMENT_XSCALE>(),  ElementField_Setter<TileFamily, TILE_ELEMENT_YSCALE>(),
    ElementField_Setter<TileFamily, TILE_ELEMENT_BLEND>(),   ElementField_Setter<TileFamily, TILE_ELEMENT_ALPHA>(),
    ElementField_Setter<TileFamily, TILE_ELEMENT_X>(),       ElementField_Setter<TileFamily, TILE_ELEMENT_Y>(),
    ElementField_Setter<TileFamily, TILE_ELEMENT_REGION>(),  ElementField_Setter<TileFamily, TILE_ELEMENT_VISIBLE>(),
    ElementField_Getter<TileFamily, TILE_ELEMENT_SPRITE>(),  ElementField_Getter<TileFamily, TILE_ELEMENT_XSCALE>(),
    ElementField_Getter<TileFamily, TILE_ELEMENT_YSCALE>(),  ElementField_Getter<TileFamily, TILE_ELEMENT_BLEND>(),
    ElementField_Getter<TileFamily, TILE_ELEMENT_ALPHA>(),   ElementField_Getter<TileFamily, TILE_ELEMENT_X>(),
    ElementField_Getter<TileFamily, TILE_ELEMENT_Y>(),       ElementField_Getter<TileFamily, TILE_ELEMENT_REGION>(),
    ElementField_Getter<TileFamily, TILE_ELEMENT_VISIBLE>(),
};

}  // namespace

// The rows sit in an unnamed namespace, so other files can reach them only through a span like
// this.
const std::span<const BuiltinRow> g_LayerTileElementRows = kLayerTileElementRows;
