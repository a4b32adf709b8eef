// The run-time data of elements while their room runs: the instance of an
// instance element and the tile blocks of a legacy tile list. A sequence
// element becomes ready when its sequence instance is made; until then it
// stays not ready.
#include <cstring>

#include "Files/Layer/Layer.h"

namespace {

void AppendBlock(CLayerOldTilesElement* element, TileBlock* block)
{
    block->previous = element->blockTail;
    block->next = nullptr;
    if (element->blockTail)
        element->blockTail->next = block;
    else
        element->blockHead = block;
    element->blockTail = block;
    ++element->blockCount;
}

}  // namespace

void LayerTiles_BuildBlocks(CRoom*, CLayer*, CLayerOldTilesElement* element)
{
    const int32_t count = element->tileListCount;
    element->tileCount = count;
    TileBlock* block = nullptr;
    for (int32_t i = 0; i < count; ++i) {
        if (i % TILE_BLOCK_TILES == 0) {
            block = TileBlockPool_Take();
            AppendBlock(element, block);
        }
        block->tiles[i % TILE_BLOCK_TILES] = RoomTile_FromDefinition(element->tileList[i]);
        ++block->used;
    }
    element->ready = true;
}

void LayerElement_Init(CRoom* room, CLayer* layer, CLayerElement* element)
{
    if (!room || !layer || !element || element->ready)
        return;
    switch (element->kind) {
    case LAYER_ELEMENT_INSTANCE:
        element->ready = LayerElement_BindInstance(room, layer, static_cast<CLayerInstanceElement*>(element));
        return;
    case LAYER_ELEMENT_SEQUENCE:
        return;
    case LAYER_ELEMENT_OLD_TILES:
        LayerTiles_BuildBlocks(room, layer, static_cast<CLayerOldTilesElement*>(element));
        return;
    case LAYER_ELEMENT_BACKGROUND:
    case LAYER_ELEMENT_SPRITE:
    case LAYER_ELEMENT_TILEMAP:
    case LAYER_ELEMENT_PARTICLE:
    case LAYER_ELEMENT_TILE:
        element->ready = true;
        return;
    default:
        return;
    }
}

void LayerElement_Release(CRoom* room, CLayerElement* element)
{
    if (!element || !element->ready)
        return;
    switch (element->kind) {
    case LAYER_ELEMENT_INSTANCE:
        LayerElement_ReleaseInstance(static_cast<CLayerInstanceElement*>(element));
        break;
    case LAYER_ELEMENT_OLD_TILES: {
        auto* tiles = static_cast<CLayerOldTilesElement*>(element);
        while (TileBlock* block = tiles->blockHead) {
            tiles->blockHead = block->next;
            TileBlockPool_Release(block);
        }
        tiles->blockTail = nullptr;
        tiles->blockCount = 0;
        break;
    }
    case LAYER_ELEMENT_SEQUENCE:
        if (room)
            room->RemoveSequenceElementId(element->id);
        break;
    default:
        break;
    }
    element->ready = false;
}
