// The pools of layer, element and tile-block records: taking from an empty
// pool makes a batch of fresh records, and each batch is twice the last.
#include <cstring>

#include "Files/Layer/Layer.h"
#include "Files/Layer/Layer_GCProxy.h"
#include "Lumbrix/GameData.h"
#include "Platform/MemoryManager.h"

// Keeps the shared layer state and recycles layers, elements and tile blocks through free lists,
// with one list for each element kind. A take function sets the pools up if needed and hands out a
// record, making a new batch when the list is empty. A release function frees what the record
// owns, resets it to defaults and pushes it back. Layers and elements released during a walk are
// handed to Layer_DeferRelease instead, so the walk can still use them.
int32_t Layer_LastId = 0;
// The highest layer id from the loaded data. A new layer gets one more than the larger of this and
// Layer_LastId, so the two ranges do not collide.
int32_t Layer_DataLastId = 0;
int32_t Layer_NextElementId = 0;
// With -1 no target is set and Layer_TargetRoomOrCurrent falls back to the current room.
int32_t Layer_TargetRoom = -1;
bool Layer_PoolsReady = false;
uint32_t Tilemap_GlobalMask = 0x7FFFFFFF;

namespace {

// A free list through the records' next links; Node is the record's link type.
template <typename Node>
struct RecordPool {
    Node* head = nullptr;
    // Counts only the free records, not those handed out.
    int32_t count = 0;
    int32_t growCount = 0;

    void Push(Node* record)
    {
        record->next = head;
        record->previous = nullptr;
        head = record;
        ++count;
    }

    template <typename Make>
    Node* Take(Make make)
    {
        // growCount must be set by Layer_InitPools first; at 0 no record would be made and head
        // would still be null below. Starting from 32, the first take makes 32 and leaves 31 free,
        // and the next batch is 64.
        if (!head) {
            for (int32_t i = 0; i < growCount; ++i)
                Push(make());
            growCount *= 2;
        }
        Node* record = head;
        head = record->next;
        record->next = nullptr;
        --count;
        return record;
    }

    template <typename Destroy>
    void FreeAll(Destroy destroy)
    {
        // The next link is read before the record is destroyed. Records in use are not in the list
        // and stay untouched.
        while (head) {
            Node* record = head;
            head = record->next;
            destroy(record);
        }
        count = 0;
    }
};

RecordPool<CLayer> g_LayerPool;
// Indexed by element kind. Kinds start at 1, so slot 0 stays empty here and in kInitialElements.
RecordPool<CLayerElement> g_ElementPools[LAYER_ELEMENT_KINDS + 1];
RecordPool<TileBlock> g_TileBlockPool;

constexpr int32_t kInitialElements[LAYER_ELEMENT_KINDS + 1] = {0, 32, 256, 32, 64, 32, 32, 1024, 32};

CLayerElement* NewElement(int32_t kind)
{
    switch (kind) {
    case LAYER_ELEMENT_BACKGROUND:
        return new CLayerBackgroundElement();
    case LAYER_ELEMENT_INSTANCE:
        return new CLayerInstanceElement();
    case LAYER_ELEMENT_OLD_TILES:
        return new CLayerOldTilesElement();
    case LAYER_ELEMENT_SPRITE:
        return new CLayerSpriteElement();
    case LAYER_ELEMENT_TILEMAP:
        return new CLayerTilemapElement();
    case LAYER_ELEMENT_PARTICLE:
        return new CLayerParticleElement();
    case LAYER_ELEMENT_TILE:
        return new CLayerTileElement();
    // ElementPool_Take has already refused kinds out of range, so the sequence is what remains
    // here.
    default:
        return new CLayerSequenceElement();
    }
}

// Overwrites the whole record, links and owned pointers included, without freeing anything. The
// element must be unlinked, its memory released, and T must be the type of its kind.
template <typename T>
void ResetAs(CLayerElement* element)
{
    *static_cast<T*>(element) = T();
}

// Deletes through the element's own type. Only free records come here, which were reset on release
// and hold nothing that still needs freeing.
void LayerPool_DeleteElement(CLayerElement* element)
{
    switch (element->kind) {
    case LAYER_ELEMENT_BACKGROUND:
        delete static_cast<CLayerBackgroundElement*>(element);
        break;
    case LAYER_ELEMENT_INSTANCE:
        delete static_cast<CLayerInstanceElement*>(element);
        break;
    case LAYER_ELEMENT_OLD_TILES:
        delete static_cast<CLayerOldTilesElement*>(element);
        break;
    case LAYER_ELEMENT_SPRITE:
        delete static_cast<CLayerSpriteElement*>(element);
        break;
    case LAYER_ELEMENT_TILEMAP:
        delete static_cast<CLayerTilemapElement*>(element);
        break;
    case LAYER_ELEMENT_PARTICLE:
        delete static_cast<CLayerParticleElement*>(element);
        break;
    case LAYER_ELEMENT_TILE:
        delete static_cast<CLayerTileElement*>(element);
        break;
    default:
        delete static_cast<CLayerSequenceElement*>(element);
        break;
    }
}

void ReleaseTileBlocks(CLayerOldTilesElement* tiles)
{
    while (TileBlock* block = tiles->blockHead) {
        // Moved on before the release, which wipes the block's next link.
        tiles->blockHead = block->next;
        TileBlockPool_Release(block);
    }
    tiles->blockTail = nullptr;
    tiles->blockCount = 0;
}

// What an element owns goes with it, then it takes its kind's defaults.
void FreeOwnedAndReset(CLayerElement* element)
{
    MemoryManager_Free(element->ownedName);
    switch (element->kind) {
    case LAYER_ELEMENT_BACKGROUND:
        delete static_cast<CLayerBackgroundElement*>(element)->background;
        ResetAs<CLayerBackgroundElement>(element);
        break;
    case LAYER_ELEMENT_INSTANCE:
        ResetAs<CLayerInstanceElement>(element);
        break;
    case LAYER_ELEMENT_OLD_TILES: {
        auto* tiles = static_cast<CLayerOldTilesElement*>(element);
        MemoryManager_Free(tiles->tileList);
        // The blocks return to their own pool before the reset clears the list head that leads to
        // them.
        ReleaseTileBlocks(tiles);
        ResetAs<CLayerOldTilesElement>(element);
        break;
    }
    case LAYER_ELEMENT_SPRITE:
        ResetAs<CLayerSpriteElement>(element);
        break;
    case LAYER_ELEMENT_TILEMAP: {
        auto* tilemap = static_cast<CLayerTilemapElement*>(element);
        // Cells loaded from the game data are used in place and must not be freed.
        if (tilemap->tileDataOwned)
            MemoryManager_Free(tilemap->tileData);
        ResetAs<CLayerTilemapElement>(element);
        break;
    }
    case LAYER_ELEMENT_PARTICLE:
        ResetAs<CLayerParticleElement>(element);
        break;
    case LAYER_ELEMENT_TILE:
        ResetAs<CLayerTileElement>(element);
        break;
    default:
        ResetAs<CLayerSequenceElement>(element);
        break;
    }
}

// Frees nothing, so LayerPool_Release must let go of the old values first. The script values start
// as -1 and not as whatever CLayer's defaults give.
void ResetLayer(CLayer* layer)
{
    *layer = CLayer();
    RValue_SetReal(&layer->beginScript, -1.0);
    RValue_SetReal(&layer->endScript, -1.0);
    RValue_SetUndefined(&layer->effect);
}

CLayer* NewLayer()
{
    auto* layer = new CLayer();
    ResetLayer(layer);
    return layer;
}

}  // namespace

void Layer_InitPools()
{
    // Every take calls this, so it must do nothing once the pools are ready; otherwise the doubled
    // batch sizes would be set back each time.
    if (Layer_PoolsReady)
        return;
    Tilemap_GlobalMask = 0x7FFFFFFF;
    g_LayerPool.growCount = 32;
    for (int32_t kind = 1; kind <= LAYER_ELEMENT_KINDS; ++kind)
        g_ElementPools[kind].growCount = kInitialElements[kind];
    g_TileBlockPool.growCount = 32;
    Layer_PoolsReady = true;
}

void Layer_FreePools()
{
    g_LayerPool.FreeAll([](CLayer* layer) { delete layer; });
    for (RecordPool<CLayerElement>& pool : g_ElementPools)
        pool.FreeAll(LayerPool_DeleteElement);
    g_TileBlockPool.FreeAll([](TileBlock* block) { delete block; });
    // Lets the next take run Layer_InitPools again, which restores the first batch sizes.
    Layer_PoolsReady = false;
}

CLayer* LayerPool_Take()
{
    Layer_InitPools();
    return g_LayerPool.Take(NewLayer);
}

// The layer must already be out of its room's list, because the reset wipes its links.
void LayerPool_Release(CLayer* layer)
{
    if (!layer)
        return;
    if (Layer_InWalk()) {
        Layer_DeferRelease(layer);
        return;
    }
    Layer_GCProxy_Detach(layer);
    if (layer->nameOwned)
        MemoryManager_Free(layer->name);
    // These must be freed before ResetLayer overwrites the only pointers to them.
    LayerEffectInfo_Free(layer->effectInfo);
    RValue_Free(&layer->beginScript);
    RValue_Free(&layer->endScript);
    RValue_Free(&layer->effect);
    ResetLayer(layer);
    g_LayerPool.Push(layer);
}

CLayerElement* ElementPool_Take(int32_t kind)
{
    // A kind outside the range gives null, the one case in which no element is returned.
    if (kind < 1 || kind > LAYER_ELEMENT_KINDS)
        return nullptr;
    Layer_InitPools();
    return g_ElementPools[kind].Take([kind] { return NewElement(kind); });
}

void ElementPool_Release(CLayerElement* element)
{
    // An element already marked released is left alone, so a second call cannot release it again.
    if (!element || element->released)
        return;
    if (Layer_InWalk()) {
        Layer_DeferRelease(element);
        return;
    }
    FreeOwnedAndReset(element);
    // The kind is read after the reset, so each element type's default must carry its own kind for
    // the record to reach the right pool.
    g_ElementPools[element->kind].Push(element);
}

void LayerElement_SetName(CLayerElement* element, const char* name)
{
    MemoryManager_Free(element->ownedName);
    element->ownedName = nullptr;
    // A name inside the game data is kept as a pointer; others are copied, and ownedName records
    // that the copy must be freed. A null name leaves both fields null.
    if (name && !GameData_Contains(reinterpret_cast<const uint8_t*>(name), 1))
        name = element->ownedName = String_Duplicate(name);
    element->name = name;
}

CLayerParticleElement* Layer_NewParticleElement()
{
    return static_cast<CLayerParticleElement*>(ElementPool_Take(LAYER_ELEMENT_PARTICLE));
}

CLayerSequenceElement* Layer_NewSequenceElement()
{
    return static_cast<CLayerSequenceElement*>(ElementPool_Take(LAYER_ELEMENT_SEQUENCE));
}

TileBlock* TileBlockPool_Take()
{
    Layer_InitPools();
    return g_TileBlockPool.Take([] { return new TileBlock(); });
}

// Takes effect at once, even during a walk. The block must not be null and must already be out of
// its element's list.
void TileBlockPool_Release(TileBlock* block)
{
    *block = TileBlock();
    g_TileBlockPool.Push(block);
}
