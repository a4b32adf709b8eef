// The rules every layer builtin follows: a start value, an exact argument
// count reported through the error print, and elements found by id in the
// target room and checked for their kind.
#pragma once

#include <algorithm>
#include <vector>

#include "Files/Background/Background_Table.h"
#include "Files/Code/ArgumentSize.h"
#include "Files/Code/Arguments.h"
#include "Files/Code/Result.h"
#include "Files/Code/Value/Array.h"
#include "Files/Layer/Layer.h"
#include "Platform/Console.h"
#include "Platform/ErrorPrint.h"

// True when the count is the expected one; otherwise false, after setting
// the start value and reporting the message.
inline bool LayerArgs_CountIs(RValue& result, double start, int argc, int expected, const char* countMessage)
{
    if (argc == expected)
        return true;
    Result_SetReal(result, start);
    Error_Print("%s", countMessage);
    return false;
}

// Sets the start value; false, after reporting the message, when the count is not the expected one.
// As the body's first write it finds the result undefined, with nothing to release.
inline bool LayerArgs_BeginWith(RValue& result, double start, int argc, int expected, const char* countMessage)
{
    RValue_SetReal(&result, start);
    return LayerArgs_CountIs(result, start, argc, expected, countMessage);
}

// Sets the start value -1; false, after reporting the message, when the count is not the expected one.
inline bool LayerArgs_Begin(RValue& result, int argc, int expected, const char* countMessage)
{
    return LayerArgs_BeginWith(result, -1.0, argc, expected, countMessage);
}

// A layer argument as read: a string is a name, anything else an id.
struct LayerArgs_LayerRef {
    const char* name;  // null for an id
    int32_t id;
};

// Every builtin reads all of its arguments before it looks up a layer or an
// element: converting a struct argument runs script code, which may destroy
// what the handle names.
inline LayerArgs_LayerRef LayerArgs_ReadLayer(const RValue* args, int index)
{
    if (RValue_Kind(&args[index]) == VALUE_STRING)
        return {Arg_GetString(args, index), -1};
    return {nullptr, Arg_GetInt32(args, index)};
}

// The layer the reference names in the target room: a name (ASCII case
// ignored, the first in depth order) or an id.
inline CLayer* LayerArgs_FindLayer(const LayerArgs_LayerRef& ref)
{
    CRoom* room = Layer_GetTargetRoomObj();
    if (ref.name)
        return Layer_FindByName(room, ref.name);
    return room ? Layer_FindByID(room, ref.id) : nullptr;
}

// The layer the argument names, for a builtin that reads no other argument after it.
inline CLayer* LayerArgs_Layer(const RValue* args, int index)
{
    return LayerArgs_FindLayer(LayerArgs_ReadLayer(args, index));
}

// The element of any kind with that id in the target room; null when there is none.
inline CLayerElement* LayerArgs_FindElement(int32_t id)
{
    return Layer_FindElement(Layer_GetTargetRoomObj(), id, nullptr);
}

// The element of any kind the argument names in the target room; null when there is none.
inline CLayerElement* LayerArgs_Element(const RValue* args, int index)
{
    return LayerArgs_FindElement(Arg_GetInt32(args, index));
}

// The tilemap element with that id; null when there is none.
inline CLayerTilemapElement* LayerArgs_FindTilemap(int32_t id)
{
    return static_cast<CLayerTilemapElement*>(Layer_FindTargetElement(id, LAYER_ELEMENT_TILEMAP));
}

// The tilemap element the argument names; null when there is none.
inline CLayerTilemapElement* LayerArgs_Tilemap(const RValue* args, int index)
{
    return LayerArgs_FindTilemap(Arg_GetInt32(args, index));
}

// A width or height in cells read whole and held within 32 bits: one past
// them is refused by the cell limit rather than wrapped into range.
inline int32_t LayerArgs_Cells(const RValue* args, int index)
{
    return int32_t(std::clamp<int64_t>(Arg_GetSize(args, index), INT32_MIN, INT32_MAX));
}

// A tile word: a number read as a 32-bit integer.
inline uint32_t LayerArgs_Tile(const RValue* args, int index)
{
    return uint32_t(Arg_GetInt32(args, index));
}

// What a pixel builtin reports when its tilemap cannot be used.
struct TilemapPixelMessages {
    const char* notFound;  // on the console
    const char* corrupted;  // the others through the error print
    const char* noTileSet;
};

// The tilemap of a pixel builtin: on a layer, with its words and its tile
// set; null after reporting what is missing.
inline CLayerTilemapElement* LayerArgs_PixelTilemap(int32_t id, const TilemapPixelMessages& messages,
                                                    const CBackground** tileSet)
{
    CLayerTilemapElement* tilemap = LayerArgs_FindTilemap(id);
    if (!tilemap || !tilemap->layer) {
        g_pDebugConsole->Output("%s", messages.notFound);
        return nullptr;
    }
    if (!tilemap->tileData) {
        Error_Print("%s", messages.corrupted);
        return nullptr;
    }
    *tileSet = Background_Get(tilemap->tileSet);
    if (*tileSet)
        return tilemap;
    Error_Print("%s", messages.noTileSet);
    return nullptr;
}

// The result becomes a new array of the ids as reals.
inline void LayerArgs_SetIdArray(RValue& result, const std::vector<int32_t>& ids)
{
    RefDynamicArrayOfRValue* array = Array_Create();
    Array_SetOwnerIfNone(array);
    Result_SetArray(result, array);
    Array_Resize(array, int32_t(ids.size()));
    for (size_t i = 0; i < ids.size(); ++i)
        RValue_SetReal(&array->items[i], ids[i]);
}
