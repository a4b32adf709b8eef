// A layer in the saved game state: its values, then its background,
// tilemap, sprite and tile elements. Instance elements come back with the
// instances; tile lists, particle systems and sequences are not kept.
#include <cstring>
#include <utility>

#include "Files/Buffer/Buffer_Items.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Files/Code/Value/VXObjectBase.h"
#include "Files/Layer/Layer.h"
#include "Files/Layer/Layer_Draw.h"
#include "Files/Layer/Layer_Saved.h"
#include "Platform/MemoryManager.h"

namespace {

// The fewest bytes each element record takes.
constexpr int64_t kBackgroundBytes = 13 * 4;
// The seven four-byte words are the tile set, x, y, width, height, animation frame and tile mask.
// The cells come on top, so a real record is often longer than this.
constexpr int64_t kTilemapBytes = 7 * 4 + 1 + 4;
// Sprite and tile records have a fixed length, so for them this figure is exact. It must change
// together with the write and read functions of the kind.
constexpr int64_t kSpriteBytes = 10 * 4;
constexpr int64_t kTileBytes = 13 * 4;

// Keeps LayerSaved_Word from converting a value that holds no number.
bool LayerSaved_IsNumber(const RValue* value)
{
    switch (RValue_Kind(value)) {
    case VALUE_REAL:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_BOOL:
        return true;
    default:
        return false;
    }
}

// A script or effect as a number; -1 for none, a method or a struct.
int32_t LayerSaved_Word(const RValue* value)
{
    // A method does not survive a save: it is written as -1, and a script value below 0 counts as
    // no script once it is read back.
    return LayerSaved_IsNumber(value) ? RValue_GetInt32(value) : -1;
}

// The next pointer is read after the visit, so a visitor must leave the element linked in the
// layer.
template <typename Visit>
void LayerSaved_ForEach(const CLayer* layer, int32_t kind, Visit visit)
{
    for (const CLayerElement* element = layer->elementHead; element; element = element->next) {
        if (element->kind == kind)
            visit(element);
    }
}

// Uses the same walk and the same kind test as the writing pass, so the count put before the
// records matches the number of records that follow.
int32_t LayerSaved_CountOf(const CLayer* layer, int32_t kind)
{
    int32_t count = 0;
    LayerSaved_ForEach(layer, kind, [&](const CLayerElement*) { ++count; });
    return count;
}

void LayerSaved_PutF32(IBuffer* buffer, float value)
{
    BufferItems_Put(buffer, BUFFER_F32, value);
}

// Puts thirteen four-byte values in exactly the order LayerSaved_ReadBackground takes them. The
// stream carries no field names, so a field added or moved here must be added or moved there too.
void LayerSaved_WriteBackground(IBuffer* b, const CLayerElement* element)
{
    // Stands in for an element without a background, so that its record still has full length and
    // the reader stays in step.
    static const LayerBackground kNone;
    const LayerBackground* g = static_cast<const CLayerBackgroundElement*>(element)->background;
    if (!g)
        g = &kNone;
    for (int32_t word :
         {int32_t(g->visible), int32_t(g->foreground), g->spriteIndex, int32_t(g->htiled), int32_t(g->vtiled)})
        BufferItems_PutS32(b, word);
    LayerSaved_PutF32(b, g->xscale);
    LayerSaved_PutF32(b, g->yscale);
    BufferItems_PutS32(b, g->stretch);
    BufferItems_PutS32(b, g->blend);
    for (float value : {g->alpha, g->imageIndex, g->imageSpeed})
        LayerSaved_PutF32(b, value);
    BufferItems_PutS32(b, g->speedType);
}

// Mirrored by LayerSaved_ReadTilemap: the cells lie between the animation frame and the mask, and
// their number follows only from the width and height written before them.
void LayerSaved_WriteTilemap(IBuffer* b, const CLayerElement* element)
{
    const auto* t = static_cast<const CLayerTilemapElement*>(element);
    BufferItems_PutS32(b, t->tileSet);
    BufferItems_PutString(b, t->name);
    LayerSaved_PutF32(b, t->x);
    LayerSaved_PutF32(b, t->y);
    // Without tile words the size is saved as 0 x 0, whatever the element says, because the reader
    // expects width x height words to follow.
    BufferItems_PutS32(b, t->tileData ? t->width : 0);
    BufferItems_PutS32(b, t->tileData ? t->height : 0);
    LayerSaved_PutF32(b, t->animationFrame);
    // Widened before the multiplication, so that a large width and height cannot overflow 32 bits.
    const int64_t cells = t->tileData ? int64_t(t->width) * t->height : 0;
    for (int64_t i = 0; i < cells; ++i) {
        uint32_t word;
        // Copied bytewise because the words of a tilemap read from the room data may lie
        // unaligned.
        memcpy(&word, t->tileData + i, sizeof(word));
        BufferItems_Put(b, BUFFER_U32, word);
    }
    BufferItems_Put(b, BUFFER_U32, t->tileMask);
}

// Ten four-byte values, in the order LayerSaved_ReadSprite takes them.
void LayerSaved_WriteSprite(IBuffer* b, const CLayerElement* element)
{
    const auto* s = static_cast<const CLayerSpriteElement*>(element);
    BufferItems_PutS32(b, s->spriteIndex);
    LayerSaved_PutF32(b, s->imageSpeed);
    BufferItems_PutS32(b, s->speedType);
    for (float value : {s->xscale, s->yscale, s->angle})
        LayerSaved_PutF32(b, value);
    // Goes out unsigned and is cast back to signed on reading, so all 32 bits survive the round
    // trip.
    BufferItems_Put(b, BUFFER_U32, uint32_t(s->blend));
    for (float value : {s->alpha, s->x, s->y})
        LayerSaved_PutF32(b, value);
}

// Thirteen four-byte values, in the order LayerSaved_ReadTile takes them.
void LayerSaved_WriteTile(IBuffer* b, const CLayerElement* element)
{
    const auto* t = static_cast<const CLayerTileElement*>(element);
    BufferItems_PutS32(b, t->visible);
    BufferItems_PutS32(b, t->spriteIndex);
    LayerSaved_PutF32(b, t->x);
    LayerSaved_PutF32(b, t->y);
    BufferItems_PutS32(b, t->width);
    BufferItems_PutS32(b, t->height);
    for (float value : {t->xscale, t->yscale, t->extra})
        LayerSaved_PutF32(b, value);
    BufferItems_Put(b, BUFFER_U32, uint32_t(t->blend));
    LayerSaved_PutF32(b, t->alpha);
    BufferItems_PutS32(b, t->left);
    BufferItems_PutS32(b, t->top);
}

// Also used by Layer_SkipSaved on a scratch record, so it must do nothing but take values from the
// reader.
void LayerSaved_ReadBackground(BufferItemReader& in, LayerBackground* g)
{
    g->visible = in.Flag();
    g->foreground = in.Flag();
    g->spriteIndex = in.S32();
    g->htiled = in.Flag();
    g->vtiled = in.Flag();
    g->xscale = in.F32();
    g->yscale = in.F32();
    g->stretch = in.Flag();
    g->blend = in.S32();
    g->alpha = in.F32();
    g->imageIndex = in.F32();
    g->imageSpeed = in.F32();
    g->speedType = in.S32();
}

// The name and tile words kept when asked, else passed over; false when the
// size is negative or more than the bytes left hold.
bool LayerSaved_ReadTilemap(BufferItemReader& in, CLayerTilemapElement* t, bool keepWords)
{
    t->tileSet = in.S32();
    if (keepWords) {
        // The element owns the string through ownedName, while name is the pointer that
        // LayerSaved_WriteTilemap reads.
        t->ownedName = in.String();
        t->name = t->ownedName;
    } else {
        in.SkipString();
    }
    t->x = in.F32();
    t->y = in.F32();
    t->width = in.S32();
    t->height = in.S32();
    t->animationFrame = in.F32();
    // Two 32-bit sizes multiplied in 64 bits cannot overflow, so the comparison below sees the
    // true product.
    const int64_t cells = int64_t(t->width) * t->height;
    // Checked before anything is allocated: with 100 bytes left at most 25 cells fit, so a 6 x 5
    // tilemap is refused. The signs are tested apart because two negative sizes give a positive
    // product.
    if (!in.whole || t->width < 0 || t->height < 0 || cells > BufferItems_Left(in.buffer) / 4) {
        // Marks the whole record as failed, which also ends the tilemap loops of the callers.
        in.whole = false;
        return false;
    }
    // An empty tilemap keeps null tile data, which the writer saves as 0 x 0 again.
    if (keepWords && cells > 0) {
        t->tileData = static_cast<uint32_t*>(LX_ALLOC(uint64_t(cells) * 4, false));
        t->tileDataOwned = true;
    }
    // Runs even when the words are not kept, since the mask after them can only be reached by
    // reading past each cell.
    for (int64_t i = 0; i < cells; ++i) {
        const uint32_t word = in.U32();
        if (t->tileData)
            t->tileData[i] = word;
    }
    t->tileMask = in.U32();
    return in.whole;
}

void LayerSaved_ReadSprite(BufferItemReader& in, CLayerSpriteElement* s)
{
    s->spriteIndex = in.S32();
    s->imageSpeed = in.F32();
    s->speedType = in.S32();
    s->xscale = in.F32();
    s->yscale = in.F32();
    s->angle = in.F32();
    s->blend = int32_t(in.U32());
    s->alpha = in.F32();
    s->x = in.F32();
    s->y = in.F32();
}

// The order must stay that of LayerSaved_WriteTile, value for value.
void LayerSaved_ReadTile(BufferItemReader& in, CLayerTileElement* t)
{
    t->visible = in.Flag();
    t->spriteIndex = in.S32();
    t->x = in.F32();
    t->y = in.F32();
    t->width = in.S32();
    t->height = in.S32();
    t->xscale = in.F32();
    t->yscale = in.F32();
    t->extra = in.F32();
    t->blend = int32_t(in.U32());
    t->alpha = in.F32();
    t->left = in.S32();
    t->top = in.S32();
}

// The layer's own values, read into a layer record.
void LayerSaved_ReadValues(BufferItemReader& in, CLayer* layer)
{
    layer->id = in.S32();
    // The string read is owned here: it either passes to the layer, marked by nameOwned, or is
    // freed when it is empty.
    char* name = in.String();
    if (name && *name) {
        layer->name = name;
        layer->nameOwned = true;
    } else {
        MemoryManager_Free(name);
    }
    layer->depth = in.S32();
    layer->x = in.F32();
    layer->y = in.F32();
    layer->hspeed = in.F32();
    layer->vspeed = in.F32();
    layer->visible = in.Flag();
    layer->managed = in.Flag();
    RValue value;
    // Scripts were saved as plain numbers and return through the normal setters, so -1 ends up as
    // no script.
    RValue_SetReal(&value, in.S32());
    Layer_SetBeginScript(layer, &value);
    RValue_SetReal(&value, in.S32());
    Layer_SetEndScript(layer, &value);
    // The value last held a real. The 64-bit field is cleared first so that nothing of it remains
    // beside the 32-bit number.
    value.v64 = 0;
    value.v32 = in.S32();
    value.flags = 0;
    value.kind = VALUE_INT32;
    Layer_SetEffect(layer, &value);
    layer->shader = in.S32();
}

// The element joins the room's layer with a fresh id; its run-time data is
// made at once in the current room.
void LayerSaved_Link(CRoom* room, CLayer* layer, CLayerElement* element)
{
    element->id = Layer_NextElementId++;
    Layer_InsertElement(room, layer, element, false);
    // For the four kinds restored here this only marks the element ready. Elements of other rooms
    // are linked without it.
    if (room == Room_Current)
        LayerElement_Init(room, layer, element);
}

void LayerSaved_ReadElements(BufferItemReader& in, CRoom* room, CLayer* layer)
{
    // Background records have a fixed length, so this loop needs no check of its own, unlike the
    // tilemap loop, whose records vary in length.
    const int32_t backgrounds = in.Count(kBackgroundBytes);
    for (int32_t i = 0; i < backgrounds; ++i) {
        auto* element = static_cast<CLayerBackgroundElement*>(ElementPool_Take(LAYER_ELEMENT_BACKGROUND));
        // A restored element gets its own background even if the saved one had none, as the writer
        // then saved default values.
        element->background = new LayerBackground();
        LayerSaved_ReadBackground(in, element->background);
        // The record holds no element name, so the element takes the layer's, which must have been
        // read by now.
        LayerElement_SetName(element, layer->name);
        LayerSaved_Link(room, layer, element);
    }
    const int32_t tilemaps = in.Count(kTilemapBytes);
    for (int32_t i = 0; in.whole && i < tilemaps; ++i) {
        auto* element = static_cast<CLayerTilemapElement*>(ElementPool_Take(LAYER_ELEMENT_TILEMAP));
        const bool read = LayerSaved_ReadTilemap(in, element, true);
        // Linked before the result is looked at, so that an element taken from the pool belongs to
        // the layer even when its record is cut short.
        LayerSaved_Link(room, layer, element);
        if (!read)
            break;
    }
    const int32_t sprites = in.Count(kSpriteBytes);
    for (int32_t i = 0; i < sprites; ++i) {
        auto* element = static_cast<CLayerSpriteElement*>(ElementPool_Take(LAYER_ELEMENT_SPRITE));
        LayerSaved_ReadSprite(in, element);
        LayerSaved_Link(room, layer, element);
    }
    const int32_t tiles = in.Count(kTileBytes);
    for (int32_t i = 0; i < tiles; ++i) {
        auto* element = static_cast<CLayerTileElement*>(ElementPool_Take(LAYER_ELEMENT_TILE));
        LayerSaved_ReadTile(in, element);
        LayerSaved_Link(room, layer, element);
    }
}

}  // namespace

// The order written here is relied on twice, by LayerSaved_ReadValues with LayerSaved_ReadElements
// and by Layer_SkipSaved. A change to the layout has to be made in all of them.
void Layer_WriteSaved(const CLayer* layer, IBuffer* b)
{
    BufferItems_PutS32(b, layer->id);
    BufferItems_PutString(b, layer->name);
    BufferItems_PutS32(b, layer->depth);
    for (float value : {layer->x, layer->y, layer->hspeed, layer->vspeed})
        LayerSaved_PutF32(b, value);
    BufferItems_PutS32(b, layer->visible);
    BufferItems_PutS32(b, layer->managed);
    BufferItems_PutS32(b, LayerSaved_Word(&layer->beginScript));
    BufferItems_PutS32(b, LayerSaved_Word(&layer->endScript));
    BufferItems_PutS32(b, LayerSaved_Word(&layer->effect));
    BufferItems_PutS32(b, layer->shader);
    // The order of this table is the order of the groups in the record, and the readers take the
    // groups in the same order.
    const std::pair<int32_t, void (*)(IBuffer*, const CLayerElement*)> kinds[] = {
        {LAYER_ELEMENT_BACKGROUND, LayerSaved_WriteBackground},
        {LAYER_ELEMENT_TILEMAP, LayerSaved_WriteTilemap},
        {LAYER_ELEMENT_SPRITE, LayerSaved_WriteSprite},
        {LAYER_ELEMENT_TILE, LayerSaved_WriteTile}};
    for (const auto& kind : kinds) {
        const auto write = kind.second;
        // Written even when it is 0, since the reader expects a count for each of the four kinds.
        BufferItems_PutS32(b, LayerSaved_CountOf(layer, kind.first));
        LayerSaved_ForEach(layer, kind.first, [&](const CLayerElement* element) { write(b, element); });
    }
}

bool Layer_ReadSaved(CRoom* room, IBuffer* buffer)
{
    // The buffer still has to move past the record, so that whatever follows it can be read.
    if (!room)
        return Layer_SkipSaved(buffer);
    BufferItemReader in{buffer};
    CLayer* layer = LayerPool_Take();
    LayerSaved_ReadValues(in, layer);
    if (Layer_HasBeginScript(layer) || Layer_HasEndScript(layer))
        Layer_EnsureScriptInstance();
    // Keeps the last id at least as high as the id taken over: a saved id of 12 with a last id of
    // 7 raises it to 12.
    if (layer->id > Layer_LastId)
        Layer_LastId = layer->id;
    // Needs the depth, so the values are read first; the elements come after it and join a layer
    // already in the room.
    Layer_LinkByDepth(room, layer);
    LayerSaved_ReadElements(in, room, layer);
    // False undoes nothing: the layer stays in the room with the elements read so far.
    return in.whole;
}

bool Layer_SkipSaved(IBuffer* buffer)
{
    BufferItemReader in{buffer};
    in.S32();
    in.SkipString();
    in.S32();
    // The layer's x, y, hspeed and vspeed.
    for (int32_t i = 0; i < 4; ++i)
        in.F32();
    // Visible, managed, the begin and end scripts, the effect and the shader, six words in all.
    for (int32_t i = 0; i < 6; ++i)
        in.S32();
    // One scratch record takes each background in turn; only the reader's movement matters.
    LayerBackground background;
    const int32_t backgrounds = in.Count(kBackgroundBytes);
    for (int32_t i = 0; i < backgrounds; ++i)
        LayerSaved_ReadBackground(in, &background);
    const int32_t tilemaps = in.Count(kTilemapBytes);
    for (int32_t i = 0; in.whole && i < tilemaps; ++i) {
        // With keepWords false no name or tile words are stored in this scratch element.
        CLayerTilemapElement tilemap;
        LayerSaved_ReadTilemap(in, &tilemap, false);
    }
    CLayerSpriteElement sprite;
    const int32_t sprites = in.Count(kSpriteBytes);
    for (int32_t i = 0; i < sprites; ++i)
        LayerSaved_ReadSprite(in, &sprite);
    CLayerTileElement tile;
    const int32_t tiles = in.Count(kTileBytes);
    for (int32_t i = 0; i < tiles; ++i)
        LayerSaved_ReadTile(in, &tile);
    return in.whole;
}
