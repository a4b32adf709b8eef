// Layers at run time: ids, depth order, element order and removal, and the
// tile blocks of a legacy tile list.
#include "tests/support/WorldTestSupport.h"

namespace {

class Layers : public WorldTest {
protected:
    // Belongs to the fixture and is passed to each function by address. It is not the current room
    // unless a test makes it so.
    CRoom room;
};

// Follows the next links from the head, so the result shows the list order as well as the depths.
// An empty room gives an empty vector.
std::vector<int32_t> Depths(const CRoom& room)
{
    std::vector<int32_t> depths;
    for (const CLayer* layer = room.layerHead; layer; layer = layer->next)
        depths.push_back(layer->depth);
    return depths;
}

TEST_F(Layers, NewLayersTakeConsecutiveIdsAndStandAfterEqualDepths)
{
    // The counters are globals, so they are set to known values first. With 5 and 40 the first new
    // id is 41, not 6.
    Layer_LastId = 5;
    Layer_DataLastId = 40;
    CLayer* a = Layer_Create(&room, 100, "a");
    CLayer* b = Layer_Create(&room, 0, nullptr);
    CLayer* c = Layer_CreateManaged(&room, 100);
    CLayer* d = Layer_Create(&room, 50, "Background");
    EXPECT_EQ(a->id, 41);
    EXPECT_EQ(b->id, 42);
    EXPECT_EQ(c->id, 43);
    EXPECT_EQ(d->id, 44);
    // The list is kept by ascending depth, whatever the order of creation: b at 0, d at 50, then a
    // and c at 100. The equal pair stays in the order it was made.
    EXPECT_EQ(Depths(room), (std::vector<int32_t>{0, 50, 100, 100}));
    EXPECT_EQ(a->next, c);
    EXPECT_TRUE(c->managed);
    EXPECT_FALSE(a->managed);
    // Names are matched without regard to case.
    EXPECT_EQ(Layer_FindByName(&room, "BACKGROUND"), d);
    EXPECT_EQ(Layer_FindByID(&room, 43), c);
    // Layer b was made with a null name, yet searching for null does not find it.
    EXPECT_EQ(Layer_FindByName(&room, nullptr), nullptr);
    EXPECT_EQ(Layer_FindByID(nullptr, 43), nullptr);

    // This is layer b, the head of the list, so the removal must also move the head on to the
    // layer at depth 50.
    Layer_Destroy(&room, 42);
    EXPECT_EQ(Layer_FindByID(&room, 42), nullptr);
    EXPECT_EQ(Depths(room), (std::vector<int32_t>{50, 100, 100}));
}

TEST_F(Layers, ElementIdsCountUpAndAreNeverReused)
{
    CLayer* layer = Layer_Create(&room, 0, "a");
    // The last argument becomes the element's ready flag, as the checks below show: false for the
    // first element, true for the second.
    const int32_t first = Layer_AddElement(&room, layer, ElementPool_Take(LAYER_ELEMENT_SPRITE), false);
    const int32_t second = Layer_AddElement(&room, layer, ElementPool_Take(LAYER_ELEMENT_TILE), true);
    EXPECT_EQ(second, first + 1);
    // The lookup reports the owning layer through this pointer. Callers that don't need it may
    // pass null.
    CLayer* found = nullptr;
    EXPECT_EQ(Layer_FindElement(&room, second, &found)->kind, LAYER_ELEMENT_TILE);
    EXPECT_EQ(found, layer);
    EXPECT_TRUE(Layer_FindElement(&room, second, nullptr)->ready);
    EXPECT_FALSE(Layer_FindElement(&room, first, nullptr)->ready);
    Layer_DeleteElement(&room, first, true, false);
    EXPECT_EQ(Layer_FindElement(&room, first, nullptr), nullptr);
    // The first id is free by now, but the count still goes on from the second.
    EXPECT_EQ(Layer_AddElement(&room, layer, ElementPool_Take(LAYER_ELEMENT_SPRITE), false), second + 1);
    // An element that is refused with -1 stays with the caller, who has to give it back to the
    // pool.
    CLayerElement* refused = ElementPool_Take(LAYER_ELEMENT_SPRITE);
    EXPECT_EQ(Layer_AddElement(&room, nullptr, refused, false), -1);
    ElementPool_Release(refused);
}

// Each lookup of a kind, of the same id again or of another, answers for
// that id's own kind only.
TEST_F(Layers, LookupsByKindAnswerForTheIdsOwnKindOnly)
{
    // Layer_FindTargetElement takes no room and searches the current one. The old pointer is kept
    // because the global would otherwise point into this fixture after its end.
    CRoom* const savedRoom = Room_Current;
    Room_Current = &room;
    CLayer* layer = Layer_Create(&room, 0, "a");
    CLayerElement* sprite = ElementPool_Take(LAYER_ELEMENT_SPRITE);
    CLayerElement* tile = ElementPool_Take(LAYER_ELEMENT_TILE);
    const int32_t spriteId = Layer_AddElement(&room, layer, sprite, false);
    const int32_t tileId = Layer_AddElement(&room, layer, tile, false);
    // The order of the rows matters, as an answer could be carried over from one to the next. The
    // second row asks for another kind of the id just found, and the fifth and sixth ask for the
    // wrong kind and then the right one. The last id has not been given out.
    const struct {
        int32_t id;
        int32_t kind;
        CLayerElement* expected;
    } lookups[] = {
        {spriteId, LAYER_ELEMENT_SPRITE, sprite},  {spriteId, LAYER_ELEMENT_TILE, nullptr},
        {tileId, LAYER_ELEMENT_SPRITE, nullptr},   {tileId, LAYER_ELEMENT_TILE, tile},
        {spriteId, LAYER_ELEMENT_TILE, nullptr},   {spriteId, LAYER_ELEMENT_SPRITE, sprite},
        {tileId + 1, LAYER_ELEMENT_TILE, nullptr},
    };
    for (const auto& lookup : lookups)
        EXPECT_EQ(Layer_FindTargetElement(lookup.id, lookup.kind), lookup.expected) << lookup.id << " " << lookup.kind;
    // The sprite has been found before, so a result remembered from those lookups would now point
    // to a released element.
    Layer_DeleteElement(&room, spriteId, true, false);
    EXPECT_EQ(Layer_FindTargetElement(spriteId, LAYER_ELEMENT_SPRITE), nullptr);
    EXPECT_EQ(Layer_FindTargetElement(tileId, LAYER_ELEMENT_TILE), tile);
    Room_Current = savedRoom;
}

TEST_F(Layers, OtherElementsGoAfterTheLeadingInstanceElements)
{
    CLayer* layer = Layer_Create(&room, 0, "a");
    auto* instance = static_cast<CLayerInstanceElement*>(ElementPool_Take(LAYER_ELEMENT_INSTANCE));
    // Only the id is set and no instance is bound, but the id is enough for the room's instance
    // map, as the last check shows.
    instance->instanceId = 100001;
    Layer_AddElement(&room, layer, instance, false);
    // Without an instance bound, an instance element does not lead.
    auto* sprite = ElementPool_Take(LAYER_ELEMENT_SPRITE);
    Layer_AddElement(&room, layer, sprite, false);
    EXPECT_EQ(layer->elementHead, sprite);
    auto* tail = ElementPool_Take(LAYER_ELEMENT_TILE);
    // Layer_InsertElement is used directly here, so the test takes the next id itself, which
    // Layer_AddElement would have done for it.
    tail->id = Layer_NextElementId++;
    // With true as the last argument the element goes to the end of the list.
    Layer_InsertElement(&room, layer, tail, true);
    EXPECT_EQ(layer->elementTail, tail);
    EXPECT_EQ(layer->elementCount, 3);
    EXPECT_EQ(room.instanceMap->Find(100001)->value, instance);
}

TEST_F(Layers, AManagedLayerGoesWithItsLastElement)
{
    CLayer* managed = Layer_CreateManaged(&room, 10);
    CLayer* plain = Layer_Create(&room, 20, "plain");
    // Saved now because the layer is gone by the time the id is checked, and reading it through
    // the pointer would touch a released record.
    const int32_t managedId = managed->id;
    const int32_t inManaged = Layer_AddElementAtDepth(&room, 10, ElementPool_Take(LAYER_ELEMENT_SPRITE), false, true);
    const int32_t inPlain = Layer_AddElement(&room, plain, ElementPool_Take(LAYER_ELEMENT_SPRITE), false);
    // Depth 30 has no layer, and without the managed flag none is made for it. The element is
    // refused and stays with the test.
    CLayerElement* refused = Layer_NewParticleElement();
    EXPECT_EQ(Layer_AddElementAtDepth(&room, 30, refused, false, false), -1);
    ElementPool_Release(refused);

    Layer_DeleteElement(&room, inManaged, true, false);
    EXPECT_EQ(Layer_FindByID(&room, managedId), nullptr);
    // A plain layer outlives its last element, so its pointer may still be read below.
    Layer_DeleteElement(&room, inPlain, true, false);
    EXPECT_EQ(Layer_FindByID(&room, plain->id), plain);
    EXPECT_EQ(plain->elementCount, 0);

    // Placed at a depth without a layer, with managed only: a managed layer is made.
    Layer_AddElementAtDepth(&room, 70, ElementPool_Take(LAYER_ELEMENT_SPRITE), false, true);
    // Depth 70 lies beyond the plain layer at 20, so the new layer is the tail.
    EXPECT_TRUE(room.layerTail->managed);
    EXPECT_EQ(room.layerTail->depth, 70);
}

TEST_F(Layers, ALegacyTileListOf33TilesGetsTwoBlocks)
{
    CLayer* layer = Layer_Create(&room, 0, "tiles");
    auto* tiles = static_cast<CLayerOldTilesElement*>(ElementPool_Take(LAYER_ELEMENT_OLD_TILES));
    // A block holds 32 tiles, so 33 is the smallest count that needs a second one.
    tiles->tileListCount = 33;
    tiles->tileList = static_cast<RoomTileDefinition*>(LX_ALLOC(sizeof(RoomTileDefinition) * 33, true));
    for (int32_t i = 0; i < 33; ++i)
        tiles->tileList[i] = {i, 2 * i, 4, 0, 0, 16, 16, -5, 10000000 + i, 1.0f, 1.0f, 0x80FF0000u};
    Layer_AddElement(&room, layer, tiles, true);

    // The blocks are built when the element is added. The assertions stop the test before it
    // follows block pointers that might be null.
    ASSERT_TRUE(tiles->ready);
    EXPECT_EQ(tiles->tileCount, 33);
    ASSERT_EQ(tiles->blockCount, 2);
    EXPECT_EQ(tiles->blockHead->used, 32);
    EXPECT_EQ(tiles->blockTail->used, 1);
    // This is the tile with i = 32, so x is 32, y is 2 * 32 = 64 and the id is 10000000 + 32.
    const RoomTile& last = tiles->blockTail->tiles[0];
    EXPECT_EQ(last.x, 32.0f);
    EXPECT_EQ(last.y, 64.0f);
    EXPECT_EQ(last.depth, -5.0f);
    EXPECT_EQ(last.id, 10000032);
    // The colour word 0x80FF0000 is split: the low 24 bits give the blend, 0xFF0000, and the top
    // byte 0x80 gives the alpha, 128 / 255 or about 0.5.
    EXPECT_EQ(last.blend, 0xFF0000);
    EXPECT_FLOAT_EQ(last.alpha, 128.0f / 255.0f);
    EXPECT_TRUE(last.visible);

    // A running copy gets its own blocks and is ready at once.
    CRoom running;
    Room_CopyLayers(&running, &room);
    const auto* copy = static_cast<const CLayerOldTilesElement*>(running.layerHead->elementHead);
    EXPECT_TRUE(copy->ready);
    EXPECT_EQ(copy->blockCount, 2);
    // Separate blocks let either room release its tiles without harming the other, while the
    // element id stays the same in both.
    EXPECT_NE(copy->blockHead, tiles->blockHead);
    EXPECT_EQ(copy->id, tiles->id);

    // Releasing drops the blocks and clears the ready flag, but the element record itself can
    // still be read.
    LayerElement_Release(&room, tiles);
    EXPECT_FALSE(tiles->ready);
    EXPECT_EQ(tiles->blockCount, 0);
}

TEST_F(Layers, CopiedLayersKeepIdsNamesScriptsAndEffect)
{
    CLayer* source = Layer_Create(&room, 5, "fx");
    RValue script;
    RValue_SetReal(&script, 3.0);
    // Only the begin script is set, so the copy must report a begin script and no end script.
    Layer_SetBeginScript(source, &script);
    source->shader = 2;
    source->effectInfo = static_cast<LayerEffectInfo*>(LX_ALLOC(sizeof(LayerEffectInfo), true));
    // The type name is a heap copy, not the literal, because the effect info holds it as an owned
    // string.
    source->effectInfo->typeName = String_Duplicate("fx_blur");
    CRoom running;
    Room_CopyLayers(&running, &room);
    const CLayer* copy = running.layerHead;
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->id, source->id);
    EXPECT_STREQ(copy->name, "fx");
    // The text is equal but the pointers differ: each room has its own copy of the name, and the
    // same goes for the effect info below.
    EXPECT_NE(copy->name, source->name);
    EXPECT_TRUE(Layer_HasBeginScript(copy));
    EXPECT_FALSE(Layer_HasEndScript(copy));
    EXPECT_EQ(copy->shader, 2);
    // Asserted, since the next line reads through the pointer.
    ASSERT_NE(copy->effectInfo, nullptr);
    EXPECT_STREQ(copy->effectInfo->typeName, "fx_blur");
    EXPECT_NE(copy->effectInfo, source->effectInfo);
}

}  // namespace
