// The run-time data of elements while their room runs: the instance of an
// instance element, the tile blocks of a legacy tile list and the sequence
// instance of a sequence element.
#include <cstring>

#include "Files/Code/GC/GC.h"
#include "Files/Layer/Layer.h"
#include "Files/Sequence/Sequence.h"
#include "Files/Sequence/SequenceInstance.h"
#include "Files/Sequence/SequenceManager.h"
#include "Files/Sequence/Sequence_Events.h"
#include "Platform/Console.h"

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

// A new sequence instance plays the element's sequence from its start head.
// The element is ready before its create event runs: the event may destroy
// it, after which the record is no longer the element's.
void LayerElement_StartSequence(CRoom* room, CLayerSequenceElement* element)
{
    CSequenceInstance* instance = SequenceManager_CreateInstance();
    if (!instance) {
        g_pDebugConsole->Output("Couldn't create new sequence instance for layer element\n");
        return;
    }
    instance->sequenceIndex = element->sequenceIndex;
    instance->sequenceSerial = element->sequenceSerial;
    instance->headPosition = element->headPosition;
    if (CSequence* sequence = SequenceInstance_Sequence(instance)) {
        GC_WriteBarrier(instance, sequence);
        instance->speedScale = element->speedScale;
    }
    room->AddSequenceElementId(element->id);
    element->instanceId = instance->index;
    element->ready = true;
    SequenceManager_CallInstanceEvent(instance, SEQUENCE_EVENT_TYPE_CREATE, 0);
}

// The clean-up runs with the element still naming its instance, so that the
// instance can find its element. Records it frees stay until the walk ends,
// this one among them, so that the write after it is still the element's.
void LayerElement_StopSequence(CRoom* room, CLayerSequenceElement* element)
{
    LayerWalkScope walk;
    if (room)
        room->RemoveSequenceElementId(element->id);
    CSequenceInstance* instance = SequenceManager_GetInstance(element->instanceId);
    SequenceManager_CallInstanceEvent(instance, SEQUENCE_EVENT_TYPE_CLEAN_UP, 0);
    SequenceManager_DestroyInstance(instance);
    // Its slot may soon hold another element's instance.
    element->instanceId = -1;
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
        LayerElement_StartSequence(room, static_cast<CLayerSequenceElement*>(element));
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
    // Not ready before any game code runs: a clean-up that frees its own
    // element or layer finds nothing left to release here.
    element->ready = false;
    switch (element->kind) {
    case LAYER_ELEMENT_INSTANCE:
        LayerElement_ReleaseInstance(static_cast<CLayerInstanceElement*>(element));
        return;
    case LAYER_ELEMENT_OLD_TILES: {
        auto* tiles = static_cast<CLayerOldTilesElement*>(element);
        while (TileBlock* block = tiles->blockHead) {
            tiles->blockHead = block->next;
            TileBlockPool_Release(block);
        }
        tiles->blockTail = nullptr;
        tiles->blockCount = 0;
        return;
    }
    case LAYER_ELEMENT_SEQUENCE:
        LayerElement_StopSequence(room, static_cast<CLayerSequenceElement*>(element));
        return;
    default:
        return;
    }
}
