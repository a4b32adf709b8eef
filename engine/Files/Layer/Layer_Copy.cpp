// The layers of a running room, copied from its stored room: the same layer
// and element ids, and own copies of everything an element owns.
#include <cstring>

#include "Files/Layer/Layer.h"
#include "Platform/MemoryManager.h"

namespace {

// An element without a background gives null, and Room_CopyLayers then leaves it out of the
// running room.
CLayerElement* CopyBackground(const CLayerBackgroundElement* from)
{
    if (!from->background)
        return nullptr;
    auto* to = static_cast<CLayerBackgroundElement*>(ElementPool_Take(LAYER_ELEMENT_BACKGROUND));
    to->background = new LayerBackground(*from->background);
    return to;
}

// Carries over the id alone; the instance pointer, which DrawElement tests for null, is not filled
// in here.
CLayerElement* CopyInstance(const CLayerInstanceElement* from)
{
    auto* to = static_cast<CLayerInstanceElement*>(ElementPool_Take(LAYER_ELEMENT_INSTANCE));
    to->instanceId = from->instanceId;
    return to;
}

// Old tiles come as a flat list, a chain of blocks or both. Each form present is copied by itself,
// and an element with neither is dropped by returning null.
CLayerElement* CopyOldTiles(const CLayerOldTilesElement* from)
{
    if (!from->tileList && !from->blockHead)
        return nullptr;
    auto* to = static_cast<CLayerOldTilesElement*>(ElementPool_Take(LAYER_ELEMENT_OLD_TILES));
    if (from->tileList) {
        // The count is widened first, so the size is worked out in 64 bits. The extra byte keeps
        // the request above zero: a count of 0 gives size 0, allocates 1 byte and copies nothing.
        const uint64_t size = sizeof(RoomTileDefinition) * uint64_t(from->tileListCount);
        to->tileList = static_cast<RoomTileDefinition*>(LX_ALLOC(size + 1, false));
        memcpy(to->tileList, from->tileList, size);
        to->tileListCount = from->tileListCount;
    }
    // Hanging each copy on the tail keeps the order A, B, C. The last copy's next is not written,
    // so the chain ends properly only if the pool hands out blocks with a null next.
    for (const TileBlock* block = from->blockHead; block; block = block->next) {
        TileBlock* copy = TileBlockPool_Take();
        memcpy(copy->tiles, block->tiles, sizeof(copy->tiles));
        copy->used = block->used;
        copy->previous = to->blockTail;
        if (to->blockTail)
            to->blockTail->next = copy;
        else
            to->blockHead = copy;
        to->blockTail = copy;
        ++to->blockCount;
    }
    to->tileCount = from->tileCount;
    to->ready = to->blockHead != nullptr;
    return to;
}

CLayerElement* CopySprite(const CLayerSpriteElement* from)
{
    auto* to = static_cast<CLayerSpriteElement*>(ElementPool_Take(LAYER_ELEMENT_SPRITE));
    to->spriteIndex = from->spriteIndex;
    to->imageIndex = from->imageIndex;
    // Starts from the stored imageIndex, not the stored framePosition: with imageIndex 3 the copy
    // begins at 3.
    to->framePosition = from->imageIndex;
    to->imageSpeed = from->imageSpeed;
    to->speedType = from->speedType;
    to->xscale = from->xscale;
    to->yscale = from->yscale;
    to->angle = from->angle;
    to->blend = from->blend;
    to->alpha = from->alpha;
    to->x = from->x;
    to->y = from->y;
    return to;
}

CLayerElement* CopyTilemap(const CLayerTilemapElement* from)
{
    auto* to = static_cast<CLayerTilemapElement*>(ElementPool_Take(LAYER_ELEMENT_TILEMAP));
    to->tileSet = from->tileSet;
    to->x = from->x;
    to->y = from->y;
    to->width = from->width;
    to->height = from->height;
    to->animationFrame = from->animationFrame;
    // Four bytes a cell: 100 by 50 cells take 20000 bytes. Without data or with a zero side
    // nothing is allocated, and tileDataOwned is set only beside an allocation made here.
    const uint64_t size = 4 * uint64_t(from->width) * uint64_t(from->height);
    if (from->tileData && size) {
        to->tileData = static_cast<uint32_t*>(LX_ALLOC(size, false));
        memcpy(to->tileData, from->tileData, size);
        to->tileDataOwned = true;
    }
    return to;
}

CLayerElement* CopyParticle(const CLayerParticleElement* from)
{
    auto* to = Layer_NewParticleElement();
    to->systemId = from->systemId;
    return to;
}

CLayerElement* CopyTile(const CLayerTileElement* from)
{
    auto* to = static_cast<CLayerTileElement*>(ElementPool_Take(LAYER_ELEMENT_TILE));
    // The assignment below copies the whole element, base part included, which would bring in the
    // stored list's next link. The fresh base part is therefore kept aside and put back, leaving
    // only the tile's own fields copied.
    CLayerElement header = *to;
    *to = *from;
    static_cast<CLayerElement&>(*to) = header;
    return to;
}

CLayerElement* CopySequence(const CLayerSequenceElement* from)
{
    auto* to = Layer_NewSequenceElement();
    to->sequenceIndex = from->sequenceIndex;
    to->instanceId = from->instanceId;
    to->speedScale = from->speedScale;
    to->extra = from->extra;
    to->xscale = from->xscale;
    to->yscale = from->yscale;
    to->angle = from->angle;
    to->blend = from->blend;
    to->alpha = from->alpha;
    to->x = from->x;
    to->y = from->y;
    to->headPosition = from->headPosition;
    return to;
}

// The kind alone decides the cast, so it must match the element's real type. Null, also given for
// an unknown kind, means the caller skips the element.
CLayerElement* CopyElement(const CLayerElement* from)
{
    switch (from->kind) {
    case LAYER_ELEMENT_BACKGROUND:
        return CopyBackground(static_cast<const CLayerBackgroundElement*>(from));
    case LAYER_ELEMENT_INSTANCE:
        return CopyInstance(static_cast<const CLayerInstanceElement*>(from));
    case LAYER_ELEMENT_OLD_TILES:
        return CopyOldTiles(static_cast<const CLayerOldTilesElement*>(from));
    case LAYER_ELEMENT_SPRITE:
        return CopySprite(static_cast<const CLayerSpriteElement*>(from));
    case LAYER_ELEMENT_TILEMAP:
        return CopyTilemap(static_cast<const CLayerTilemapElement*>(from));
    case LAYER_ELEMENT_PARTICLE:
        return CopyParticle(static_cast<const CLayerParticleElement*>(from));
    case LAYER_ELEMENT_TILE:
        return CopyTile(static_cast<const CLayerTileElement*>(from));
    case LAYER_ELEMENT_SEQUENCE:
        return CopySequence(static_cast<const CLayerSequenceElement*>(from));
    default:
        return nullptr;
    }
}

// The result is not yet linked into a room and has no elements; Room_CopyLayers adds both.
CLayer* CopyLayer(const CLayer* from)
{
    CLayer* to = LayerPool_Take();
    to->id = from->id;
    to->depth = from->depth;
    to->x = from->x;
    to->y = from->y;
    to->hspeed = from->hspeed;
    to->vspeed = from->vspeed;
    to->visible = from->visible;
    Layer_SetBeginScript(to, &from->beginScript);
    Layer_SetEndScript(to, &from->endScript);
    to->effectActive = from->effectActive;
    to->effectEnabled = from->effectEnabled;
    Layer_SetEffect(to, &from->effect);
    to->shader = from->shader;
    to->effectInfo = LayerEffectInfo_Copy(from->effectInfo);
    // An owned name is duplicated so that each layer has its own string. A name that is not owned
    // is shared by pointer and must outlive both layers.
    if (from->nameOwned) {
        to->name = String_Duplicate(from->name);
        to->nameOwned = true;
    } else {
        to->name = from->name;
    }
    return to;
}

// Adding at the tail keeps the stored order. The id must be set before this call, because it is
// the key in layerMap.
void AppendLayer(CRoom* room, CLayer* layer)
{
    layer->previous = room->layerTail;
    if (room->layerTail)
        room->layerTail->next = layer;
    else
        room->layerHead = layer;
    room->layerTail = layer;
    ++room->layerCount;
    room->layerMap->Insert(layer->id, layer);
}

}  // namespace

void Room_CopyLayers(CRoom* room, const CRoom* stored)
{
    if (!room || !stored)
        return;
    // The old layers go first, and the maps must be ready before AppendLayer inserts into
    // layerMap.
    Room_ClearLayers(room);
    room->InitMaps();
    for (const CLayer* from = stored->layerHead; from; from = from->next) {
        CLayer* layer = CopyLayer(from);
        AppendLayer(room, layer);
        for (const CLayerElement* element = from->elementHead; element; element = element->next) {
            CLayerElement* copy = CopyElement(element);
            if (!copy)
                continue;
            // The stored id replaces whatever the new element came with, and does so before the
            // element is inserted into the room.
            copy->id = element->id;
            LayerElement_SetName(copy, element->name);
            Layer_InsertElement(room, layer, copy, false);
        }
    }
    // Emptied first, so that ids already in the list do not stay in front of the stored ones.
    room->ClearEffectLayerIds();
    for (int32_t i = 0; i < stored->effectLayerIds.count; ++i)
        room->AddEffectLayer(stored->effectLayerIds.ids[i]);
}
