// A room's layers from its record in the game data. Names and tile data are
// used in place; every offset and count is checked against the file.
#include "Files/Layer/Layer_Load.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Files/Layer/Layer.h"
#include "Lumbrix/GameData.h"
#include "Platform/MemoryManager.h"

namespace {

// Reads the layers of one room from the game data and builds them as live layer objects.
// Layer_LoadRoomLayers walks a list of record offsets, and LoadLayer checks a record, fills a
// pooled layer, links it into the room and builds its effect. LoadTypeData then picks a loader by
// layer type, and that loader takes elements from the pools, fills them and hands them to
// AddElement. A size or count is checked before the bytes it covers are read. Names and tile cells
// stay pointers into the game data, while effect texts are copied.
enum LayerType : int32_t {
    LAYER_TYPE_BACKGROUND = 1,
    LAYER_TYPE_INSTANCES = 2,
    LAYER_TYPE_ASSETS = 3,
    LAYER_TYPE_TILES = 4,
    LAYER_TYPE_EFFECT = 6,
};

// Byte sizes of the records in the file, each reaching just past the last field read: a layer
// record's last field is at 44, so 48. The checks cover only this many bytes, so reading a further
// field means raising the size as well.
constexpr uint32_t kRecordSize = 48;
constexpr uint32_t kPropertySize = 12;
constexpr uint32_t kBackgroundSize = 40;
constexpr uint32_t kAssetTileSize = 48;
constexpr uint32_t kAssetSpriteSize = 44;
constexpr uint32_t kAssetSequenceSize = 44;

// The kind comes straight from the file, so other values can turn up. They are handled as a float
// parameter with the value 0.
enum PropertyKind : int32_t {
    PROPERTY_NUMBER = 0,
    PROPERTY_COLOUR = 1,
    PROPERTY_STRING = 2,
};

// Copied byte by byte because nothing guarantees that the address is aligned for a float.
float ReadF32(const uint8_t* p)
{
    float value;
    memcpy(&value, p, 4);
    return value;
}

// Keeps the low 24 bits, so 0xFF336699 gives 0x336699 and the result is never negative.
int32_t Blend(uint32_t colour)
{
    return int32_t(colour & 0xFFFFFF);
}

// Takes the top byte as a fraction: 0x80FFFFFF gives 128 / 255, about 0.502.
float Alpha(uint32_t colour)
{
    return float(colour >> 24) / 255.0f;
}

// Negative counts are refused here because callers widen the count to uint64_t, where -1 would
// become a huge size.
int32_t ReadCount(const uint8_t* p, const char* what)
{
    const int32_t count = GameData_ReadS32(p);
    if (count < 0)
        GameData_Fail("%s: negative count %d", what, count);
    return count;
}

// A count and that many record offsets, all inside the file; the offsets' start.
const uint8_t* CheckedList(uint32_t listOffset, int32_t* count, const char* what)
{
    // The four bytes of the count must be known to be in the file before the count itself can be
    // read.
    const uint8_t* list = GameData_At(listOffset, 4, what);
    *count = ReadCount(list, what);
    // Widened before multiplying: a count of 0x40000000 times 4 would wrap to 0 in 32 bits and
    // pass the check. A list at offset 100 with a count of 3 has bytes 104 to 115 checked, and the
    // pointer to 104 is returned.
    GameData_Check(list + 4, 4 * uint64_t(*count), what);
    return list + 4;
}

// The layer's name field is not const, but a name from the file must not be written to or freed.
// LayerPool_Release frees a name only when nameOwned is set, which loading leaves alone.
char* MutableName(const char* name)
{
    return const_cast<char*>(name);
}

// Call this last, once the element's fields are filled: Layer_InsertElement files the element
// under its id, and an instance element under its instanceId too. No run-time data is made here,
// unlike in Layer_AddElement with makeRuntime.
void AddElement(CRoom* room, CLayer* layer, CLayerElement* element)
{
    element->id = Layer_NextElementId++;
    Layer_InsertElement(room, layer, element, false);
}

// Effect properties.

struct PropertyText {
    int32_t kind;
    // Name and value may both be null. A null value drops the property, and a null name counts as
    // an empty one.
    const char* name;
    const char* value;
};

// Matches the ending anywhere in the text and only in lower case, so "a.png.bak" counts and
// "a.PNG" does not.
bool IsImageFile(const char* text)
{
    return strstr(text, ".png") || strstr(text, ".jpg");
}

// The count is in single values, not properties. With one float held, adding a colour grows the
// block from 4 to 20 bytes, copies 16 bytes to offset 4 and makes the count 5.
void AppendValues(LayerEffectParam* param, const void* values, int32_t count, uint64_t valueSize)
{
    const uint64_t oldSize = uint64_t(param->count) * valueSize;
    param->values = LX_REALLOC(param->values, oldSize + uint64_t(count) * valueSize);
    memcpy(static_cast<uint8_t*>(param->values) + oldSize, values, uint64_t(count) * valueSize);
    param->count += count;
}

// "#RRGGBBAA" read as one hexadecimal number, red in its low byte.
void ColourValues(const char* text, float out[4])
{
    // Text that does not begin with '#' gives four zeros, so a colour still adds its four values.
    out[0] = out[1] = out[2] = out[3] = 0.0f;
    if (text[0] != '#')
        return;
    // Room for "0x", 13 characters and the terminator; snprintf cuts off longer text.
    char hex[16];
    snprintf(hex, sizeof(hex), "0x%s", text + 1);
    const uint32_t v = uint32_t(strtoull(hex, nullptr, 16));
    for (int i = 0; i < 4; ++i)
        out[i] = float((v >> (8 * i)) & 0xFF) / 255.0f;
}

void AppendProperty(LayerEffectParam* param, const PropertyText& property)
{
    if (param->type == LAYER_EFFECT_PARAM_STRING) {
        // The array stores the pointer, so the text is duplicated to outlive the caller's data.
        // AppendValues is given the address of that pointer.
        char* copy = String_Duplicate(property.value);
        AppendValues(param, &copy, 1, sizeof(char*));
        return;
    }
    if (property.kind == PROPERTY_COLOUR) {
        float colour[4];
        ColourValues(property.value, colour);
        AppendValues(param, colour, 4, sizeof(float));
        return;
    }
    // A kind that is neither string, colour nor number still adds one value, 0, so the parameter
    // is not left short.
    const float number = property.kind == PROPERTY_NUMBER ? strtof(property.value, nullptr) : 0.0f;
    AppendValues(param, &number, 1, sizeof(float));
}

// Colours share the float type with numbers, so both can stand in one parameter.
int32_t ParamType(int32_t kind)
{
    return kind == PROPERTY_STRING ? LAYER_EFFECT_PARAM_STRING : LAYER_EFFECT_PARAM_FLOAT;
}

// Properties of one name stand together and give the values of one parameter.
LayerEffectInfo* BuildEffectInfo(const char* typeName, const PropertyText* properties, int32_t count)
{
    auto* info = static_cast<LayerEffectInfo*>(LX_ALLOC(sizeof(LayerEffectInfo), true));
    info->typeName = String_Duplicate(typeName);
    info->singleLayer = true;
    // Sized for the worst case of one parameter per property; the extra one keeps the size above
    // zero when there are none. The counts are incremented without being set first, so the memory
    // has to start zeroed.
    info->params = static_cast<LayerEffectParam*>(LX_ALLOC(sizeof(LayerEffectParam) * (uint64_t(count) + 1), true));
    LayerEffectParam* current = nullptr;
    for (int32_t i = 0; i < count; ++i) {
        const PropertyText& property = properties[i];
        // Skipped before the name is looked at, so a dropped property neither starts a parameter
        // nor ends the current run.
        if (!property.value || IsImageFile(property.value))
            continue;
        const char* name = property.name ? property.name : "";
        // Compared only with the parameter before it. The names speed, tint, tint give two
        // parameters, but speed, tint, speed give three, two of them called speed.
        if (!current || strcmp(current->name, name) != 0) {
            current = &info->params[info->paramCount++];
            current->name = String_Duplicate(name);
            current->type = ParamType(property.kind);
        }
        // A property whose kind does not fit its parameter's values is left out.
        if (ParamType(property.kind) == current->type)
            AppendProperty(current, property);
    }
    return info;
}

// Expects LoadLayer to have checked the properties and their strings already, since it reads them
// again without a bounds check of its own.
void LoadEffect(CLayer* layer, const uint8_t* record, const char* typeName, int32_t propertyCount)
{
    auto* properties = static_cast<PropertyText*>(LX_ALLOC(sizeof(PropertyText) * (uint64_t(propertyCount) + 1), true));
    for (int32_t i = 0; i < propertyCount; ++i) {
        const uint8_t* p = record + kRecordSize + kPropertySize * uint64_t(i);
        properties[i].kind = GameData_ReadS32(p);
        properties[i].name = GameData_String(GameData_ReadU32(p + 4), "layer effect property name");
        properties[i].value = GameData_String(GameData_ReadU32(p + 8), "layer effect property value");
    }
    layer->effectInfo = BuildEffectInfo(typeName, properties, propertyCount);
    // Only the temporary array goes; BuildEffectInfo has duplicated the texts it keeps.
    MemoryManager_Free(properties);
}

// Type data.

void LoadBackground(CRoom* room, CLayer* layer, const uint8_t* data)
{
    GameData_Check(data, kBackgroundSize, "background layer");
    auto* element = static_cast<CLayerBackgroundElement*>(ElementPool_Take(LAYER_ELEMENT_BACKGROUND));
    // The element owns this object, and the pool deletes it when the element is released.
    auto* background = new LayerBackground();
    background->visible = GameData_ReadU32(data) != 0;
    background->foreground = GameData_ReadU32(data + 4) != 0;
    background->spriteIndex = GameData_ReadS32(data + 8);
    background->htiled = GameData_ReadU32(data + 12) != 0;
    background->vtiled = GameData_ReadU32(data + 16) != 0;
    background->stretch = GameData_ReadU32(data + 20) != 0;
    const uint32_t colour = GameData_ReadU32(data + 24);
    background->blend = Blend(colour);
    background->alpha = Alpha(colour);
    background->imageIndex = ReadF32(data + 28);
    background->imageSpeed = ReadF32(data + 32);
    background->speedType = GameData_ReadS32(data + 36);
    element->background = background;
    // Shares the layer's name pointer. It is not set as ownedName, so releasing the element does
    // not free it.
    element->name = layer->name;
    AddElement(room, layer, element);
}

void LoadInstances(CRoom* room, CLayer* layer, const uint8_t* data)
{
    GameData_Check(data, 4, "instance layer");
    const int32_t count = ReadCount(data, "instance layer");
    GameData_Check(data + 4, 4 * uint64_t(count), "instance layer ids");
    // An instance element goes to the head of the layer's list, so ids 10, 11, 12 end up in the
    // order 12, 11, 10. Only the id is stored here; the instance pointer is not set.
    for (int32_t i = 0; i < count; ++i) {
        auto* element = static_cast<CLayerInstanceElement*>(ElementPool_Take(LAYER_ELEMENT_INSTANCE));
        element->instanceId = GameData_ReadS32(data + 4 + 4 * uint64_t(i));
        AddElement(room, layer, element);
    }
}

void LoadTile(CRoom* room, CLayer* layer, const uint8_t* r)
{
    auto* tile = static_cast<CLayerTileElement*>(ElementPool_Take(LAYER_ELEMENT_TILE));
    // Positions are whole numbers in the file and floats in the element.
    tile->x = float(GameData_ReadS32(r));
    tile->y = float(GameData_ReadS32(r + 4));
    tile->spriteIndex = GameData_ReadS32(r + 8);
    tile->left = GameData_ReadS32(r + 12);
    tile->top = GameData_ReadS32(r + 16);
    tile->width = GameData_ReadS32(r + 20);
    tile->height = GameData_ReadS32(r + 24);
    // The scales begin at 36; the eight bytes before them are not read.
    tile->xscale = ReadF32(r + 36);
    tile->yscale = ReadF32(r + 40);
    const uint32_t colour = GameData_ReadU32(r + 44);
    tile->blend = Blend(colour);
    tile->alpha = Alpha(colour);
    tile->visible = true;
    AddElement(room, layer, tile);
}

void LoadSprite(CRoom* room, CLayer* layer, const uint8_t* r)
{
    // Looked up before an element is taken, so a name that stops the load leaves no element
    // outside the room.
    const char* name = GameData_String(GameData_ReadU32(r), "sprite element name");
    auto* sprite = static_cast<CLayerSpriteElement*>(ElementPool_Take(LAYER_ELEMENT_SPRITE));
    sprite->name = name;
    sprite->spriteIndex = GameData_ReadS32(r + 4);
    sprite->x = float(GameData_ReadS32(r + 8));
    sprite->y = float(GameData_ReadS32(r + 12));
    sprite->xscale = ReadF32(r + 16);
    sprite->yscale = ReadF32(r + 20);
    const uint32_t colour = GameData_ReadU32(r + 24);
    sprite->blend = Blend(colour);
    sprite->alpha = Alpha(colour);
    sprite->imageSpeed = ReadF32(r + 28);
    sprite->speedType = GameData_ReadS32(r + 32);
    sprite->imageIndex = ReadF32(r + 36);
    // The running frame position starts from the stored image index.
    sprite->framePosition = sprite->imageIndex;
    sprite->angle = ReadF32(r + 40);
    AddElement(room, layer, sprite);
}

void LoadSequence(CRoom* room, CLayer* layer, const uint8_t* r)
{
    const char* name = GameData_String(GameData_ReadU32(r), "sequence element name");
    auto* sequence = static_cast<CLayerSequenceElement*>(ElementPool_Take(LAYER_ELEMENT_SEQUENCE));
    sequence->name = name;
    sequence->sequenceIndex = GameData_ReadS32(r + 4);
    sequence->x = float(GameData_ReadS32(r + 8));
    sequence->y = float(GameData_ReadS32(r + 12));
    sequence->xscale = ReadF32(r + 16);
    sequence->yscale = ReadF32(r + 20);
    const uint32_t colour = GameData_ReadU32(r + 24);
    sequence->blend = Blend(colour);
    sequence->alpha = Alpha(colour);
    sequence->speedScale = ReadF32(r + 28);
    sequence->extra = GameData_ReadS32(r + 32);
    sequence->headPosition = ReadF32(r + 36);
    sequence->angle = ReadF32(r + 40);
    AddElement(room, layer, sequence);
}

using AssetLoader = void (*)(CRoom*, CLayer*, const uint8_t*);

void LoadAssetList(CRoom* room, CLayer* layer, uint32_t listOffset, uint32_t recordSize, AssetLoader load,
                   const char* what)
{
    // Offset zero stands for a list that is not there, which is no error.
    if (listOffset == 0)
        return;
    int32_t count;
    const uint8_t* offsets = CheckedList(listOffset, &count, what);
    // Every entry is checked for the full record size first, so the loaders can read their fields
    // without checks.
    for (int32_t i = 0; i < count; ++i)
        load(room, layer, GameData_At(GameData_ReadU32(offsets + 4 * uint64_t(i)), recordSize, what));
}

void LoadAssets(CRoom* room, CLayer* layer, const uint8_t* data)
{
    GameData_Check(data, 12, "asset layer");
    // Each element is put in front of those already there, so the order of these calls shows in
    // the layer: sequences end up ahead of sprites, and sprites ahead of tiles.
    LoadAssetList(room, layer, GameData_ReadU32(data), kAssetTileSize, LoadTile, "asset layer tiles");
    LoadAssetList(room, layer, GameData_ReadU32(data + 4), kAssetSpriteSize, LoadSprite, "asset layer sprites");
    LoadAssetList(room, layer, GameData_ReadU32(data + 8), kAssetSequenceSize, LoadSequence, "asset layer sequences");
}

void LoadTilemap(CRoom* room, CLayer* layer, const uint8_t* data)
{
    GameData_Check(data, 12, "tile layer");
    const int32_t tileSet = GameData_ReadS32(data);
    // Without a tile set the layer stays in the room but gets no tilemap element.
    if (tileSet < 0)
        return;
    const int32_t width = ReadCount(data + 4, "tile layer width");
    const int32_t height = ReadCount(data + 8, "tile layer height");
    // Even two counts of 2147483647 stay below 2^64 here, so the product cannot wrap. A map of 40
    // by 30 needs 4800 bytes.
    GameData_Check(data + 12, 4 * uint64_t(width) * uint64_t(height), "tile layer cells");
    auto* tilemap = static_cast<CLayerTilemapElement*>(ElementPool_Take(LAYER_ELEMENT_TILEMAP));
    tilemap->tileSet = tileSet;
    tilemap->width = width;
    tilemap->height = height;
    // Points into the game data. tileDataOwned is not set here, and the pool frees the cells only
    // when it is.
    tilemap->tileData = reinterpret_cast<uint32_t*>(const_cast<uint8_t*>(data + 12));
    tilemap->name = layer->name;
    AddElement(room, layer, tilemap);
}

void LoadTypeData(CRoom* room, CLayer* layer, int32_t type, const uint8_t* data)
{
    switch (type) {
    case LAYER_TYPE_BACKGROUND:
        LoadBackground(room, layer, data);
        break;
    case LAYER_TYPE_INSTANCES:
        LoadInstances(room, layer, data);
        break;
    case LAYER_TYPE_ASSETS:
        LoadAssets(room, layer, data);
        break;
    case LAYER_TYPE_TILES:
        LoadTilemap(room, layer, data);
        break;
    case LAYER_TYPE_EFFECT:
        // BuildEffectInfo sets singleLayer to true, and only a layer of the effect type clears it.
        // With no effect type named in the record there is no info to change.
        if (layer->effectInfo)
            layer->effectInfo->singleLayer = false;
        break;
    // An unlisted type, such as 5, leaves a layer without elements.
    default:
        break;
    }
}

// The record and its effect properties are checked first; the layer is
// linked into the room before its elements are read, so that a corrupt
// record leaves everything owned by the room.
void LoadLayer(CRoom* room, uint32_t recordOffset)
{
    const uint8_t* record = GameData_At(recordOffset, kRecordSize, "layer record");
    const char* name = GameData_String(GameData_ReadU32(record), "layer name");
    const char* effectType = GameData_String(GameData_ReadU32(record + 40), "layer effect type");
    const int32_t propertyCount = ReadCount(record + 44, "layer effect properties");
    GameData_Check(record + kRecordSize, kPropertySize * uint64_t(propertyCount), "layer effect properties");
    // The results are dropped on purpose: this only proves the strings readable, so that
    // LoadEffect does not stop halfway with its temporary array still allocated.
    for (int32_t i = 0; i < propertyCount; ++i) {
        const uint8_t* p = record + kRecordSize + kPropertySize * uint64_t(i);
        GameData_String(GameData_ReadU32(p + 4), "layer effect property name");
        GameData_String(GameData_ReadU32(p + 8), "layer effect property value");
    }

    CLayer* layer = LayerPool_Take();
    layer->name = MutableName(name);
    layer->id = GameData_ReadS32(record + 4);
    layer->depth = GameData_ReadS32(record + 12);
    layer->x = ReadF32(record + 16);
    layer->y = ReadF32(record + 20);
    layer->hspeed = ReadF32(record + 24);
    layer->vspeed = ReadF32(record + 28);
    layer->visible = GameData_ReadU32(record + 32) != 0;
    layer->effectActive = layer->effectEnabled = GameData_ReadU32(record + 36) != 0;
    // Needs depth and id set, as it sorts by the first and maps by the second. A layer of equal
    // depth goes behind those already there, so such layers keep the order of the file.
    Layer_LinkByDepth(room, layer);
    // Keeps the highest id seen, since layers made at run time are numbered above it. Ids 3, 7, 5
    // leave 7, so the next made layer gets at least 8.
    if (layer->id > Layer_DataLastId)
        Layer_DataLastId = layer->id;
    if (effectType)
        LoadEffect(layer, record, effectType, propertyCount);
    // The type data follows the properties, even when no effect uses them: with two of them it
    // starts at 48 + 24 = 72.
    LoadTypeData(room, layer, GameData_ReadS32(record + 8),
                 record + kRecordSize + kPropertySize * uint64_t(propertyCount));
}

}  // namespace

void LayerManager_Reset()
{
    Layer_InitPools();
}

void Layer_LoadRoomLayers(CRoom* room, uint32_t listOffset)
{
    if (!room || listOffset == 0)
        return;
    Layer_InitPools();
    int32_t count;
    const uint8_t* offsets = CheckedList(listOffset, &count, "layer list");
    for (int32_t i = 0; i < count; ++i)
        LoadLayer(room, GameData_ReadU32(offsets + 4 * uint64_t(i)));
}
