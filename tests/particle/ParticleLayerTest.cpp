// Particle systems on the layers of writer-made rooms: the element a system
// is made with, the moves of its element by depth, by layer and by the
// script's clear, and what room changes do to systems with and without layers.
#include "Files/Layer/Layer.h"
#include "Files/Particle/ParticleSystem.h"
#include "Files/Particle/Particle_Startup.h"
#include "Lumbrix/GameHeader.h"
#include "tests/support/InstancesTestSupport.h"

namespace {

// Checks that a particle system and the layer element standing for it stay in step. A test starts
// two rooms, makes a system, moves it by depth, layer, clear or room change, then looks its
// element up in Room_Current through LayerOf and SystemIdOfElement. A layer change acts at once,
// but a depth change waits in g_ParticleDepthList until UpdateActiveLists runs. Layer_TargetRoom
// and g_GameVersion2 are globals that outlive a test, so the fixture puts them back.
constexpr int32_t kEffectsLayer = 10;
// The ids differ between the rooms, so a system found on this layer after a room change cannot
// have got there by its old id.
constexpr int32_t kOtherRoomLayer = 20;

lxdata::LayerDesc NamedLayer(const char* name, int32_t id, int32_t depth)
{
    lxdata::LayerDesc layer;
    layer.name = name;
    layer.id = id;
    layer.depth = depth;
    return layer;
}

class ParticleLayers : public InstancesTest {
protected:
    void SetUp() override
    {
        InstancesTest::SetUp();
        Particle_DestroyAll();
    }
    void TearDown() override
    {
        Particle_DestroyAll();
        // Some tests leave the target room at 1; with -1, layer ids are looked up in the current
        // room again.
        Layer_TargetRoom = -1;
        InstancesTest::TearDown();
        g_GameVersion2 = false;
    }

    // Room 0 holds the layer "Effects" at depth 100; room 1 holds the layers it is given.
    void StartRooms(std::vector<lxdata::LayerDesc> secondRoom, int32_t majorVersion = 2)
    {
        // Major version 2 gives a game with layers and 1 a game without them, even though the room
        // descriptions list layers.
        lxdata::RoomDesc first = RoomWith({});
        first.layers = {NamedLayer("Effects", kEffectsLayer, 100), NamedLayer("Ground", 11, -50)};
        lxdata::RoomDesc second = RoomWith({});
        second.layers = std::move(secondRoom);
        Start({ObjectNamed("none")}, {first, second}, majorVersion);
    }

    static void ChangeRoom(int32_t room)
    {
        // The end must run before the start: systems that are not persistent go there, and the
        // persistent ones then find or make their layer in the new room.
        Run_EndRoom(false);
        Run_StartRoom(room, false);
    }

    // The layer of the current room holding the system's element, or null.
    static CLayer* LayerOf(int32_t system)
    {
        const ParticleSystem* s = ParticleSystem_Get(system);
        CLayer* layer = nullptr;
        // Null covers two cases: no such system, or an element that is not in the current room.
        if (!s || !Layer_FindElement(Room_Current, s->layerElement, &layer))
            return nullptr;
        // Looks only at the first element of the layer, which is enough here because the rooms
        // hold no instances.
        EXPECT_EQ(static_cast<CLayerParticleElement*>(layer->elementHead)->kind, LAYER_ELEMENT_PARTICLE);
        return layer;
    }
    static int32_t SystemIdOfElement(int32_t system)
    {
        CLayerElement* element = Layer_FindElement(Room_Current, ParticleSystem_Get(system)->layerElement, nullptr);
        // -2 is neither a system's id nor the -1 for no system, so a missing element cannot pass a
        // comparison by chance. The system itself must exist, as it is read without a check.
        return element ? static_cast<CLayerParticleElement*>(element)->systemId : -2;
    }
};

TEST_F(ParticleLayers, ASystemMadeOnANamedLayerTakesItsDepth)
{
    StartRooms({});
    const int32_t system = ParticleSystem_Create(kEffectsLayer, true);
    ASSERT_GE(system, 0);
    EXPECT_EQ(ParticleSystem_GetLayer(system), kEffectsLayer);
    EXPECT_EQ(ParticleSystem_Get(system)->depth, 100.0f);
    EXPECT_EQ(SystemIdOfElement(system), system);
    // The flag is the reverse of the persistent argument: true gives false here, and false gives
    // true below.
    EXPECT_FALSE(ParticleSystem_Get(system)->destroyAtRoomEnd);
    EXPECT_TRUE(ParticleSystem_Get(ParticleSystem_Create(kEffectsLayer, false))->destroyAtRoomEnd);
}

TEST_F(ParticleLayers, WithoutALayerASystemStandsOnAManagedLayerAtDepthZero)
{
    StartRooms({});
    const int32_t system = ParticleSystem_Create(-1, true);
    const CLayer* layer = LayerOf(system);
    ASSERT_NE(layer, nullptr);
    EXPECT_TRUE(layer->managed);
    EXPECT_EQ(layer->depth, 0);
    EXPECT_EQ(ParticleSystem_Get(system)->depth, 0.0f);
}

TEST_F(ParticleLayers, AnUnknownLayerRefusesTheSystem)
{
    StartRooms({});
    EXPECT_EQ(ParticleSystem_Create(99, true), -1);
    // The refusal comes before a slot is used, so the table stays empty.
    EXPECT_EQ(ParticleSystem_TableLength(), 0);
    EXPECT_EQ(ParticleSystem_GetLayer(0), -1);
}

TEST_F(ParticleLayers, ALayerOfAnotherRoomStandsForAManagedLayerOfTheCurrentOne)
{
    StartRooms({NamedLayer("Far", kOtherRoomLayer, 300)});
    // Layer ids are now looked up in room 1, but the element must stand in the current room. The
    // system therefore gets a managed layer at depth 0 and does not take the 300 of the layer
    // named.
    Layer_TargetRoom = 1;
    const int32_t system = ParticleSystem_Create(kOtherRoomLayer, true);
    ASSERT_GE(system, 0);
    const CLayer* layer = LayerOf(system);
    ASSERT_NE(layer, nullptr);
    EXPECT_TRUE(layer->managed);
    EXPECT_EQ(layer->depth, 0);
    EXPECT_EQ(ParticleSystem_Get(system)->depth, 0.0f);
}

TEST_F(ParticleLayers, ANewDepthMovesTheElementToAManagedLayerAtTheNextListUpdate)
{
    StartRooms({});
    const int32_t system = ParticleSystem_Create(kEffectsLayer, true);
    ParticleSystem_SetDepth(system, 250.7f);
    // Setting the depth twice queues the system only once, and until the lists are updated its
    // element stays on the old layer.
    ParticleSystem_SetDepth(system, 250.7f);
    EXPECT_EQ(g_ParticleDepthList.count, 1);
    EXPECT_EQ(ParticleSystem_GetLayer(system), kEffectsLayer);
    UpdateActiveLists();
    EXPECT_EQ(g_ParticleDepthList.count, 0);
    const CLayer* layer = LayerOf(system);
    ASSERT_NE(layer, nullptr);
    EXPECT_TRUE(layer->managed);
    // The layer's depth is a whole number, so 250.7 becomes 250.
    EXPECT_EQ(layer->depth, 250);
    EXPECT_EQ(SystemIdOfElement(system), system);
    // The managed layer left empty by the next move goes.
    const int32_t managed = layer->id;
    // The layer is remembered by its id because the move frees it, after which the pointer could
    // not be used.
    ParticleSystem_SetDepth(system, -5.0f);
    UpdateActiveLists();
    EXPECT_EQ(Layer_FindByID(Room_Current, managed), nullptr);
    EXPECT_EQ(LayerOf(system)->depth, -5);
}

TEST_F(ParticleLayers, SetLayerMovesTheElementAndTheDepthFollowsTheLayer)
{
    StartRooms({NamedLayer("Far", kOtherRoomLayer, 300)});
    const int32_t system = ParticleSystem_Create(kEffectsLayer, true);
    ParticleSystem_SetLayer(system, 11);
    EXPECT_EQ(ParticleSystem_GetLayer(system), 11);
    EXPECT_EQ(ParticleSystem_Get(system)->depth, -50.0f);
    EXPECT_EQ(SystemIdOfElement(system), system);
    // The layer is empty but still found: one that came with the room stays, while an empty
    // managed layer is removed.
    EXPECT_EQ(Layer_FindByID(Room_Current, kEffectsLayer)->elementCount, 0);

    // A layer of another room: a managed layer of this room at the system's depth.
    Layer_TargetRoom = 1;
    // The system keeps its own depth of -50 and ignores the 300 of the layer in the other room.
    ParticleSystem_SetLayer(system, kOtherRoomLayer);
    // Put back so that the lookup of 99 below is made in the current room.
    Layer_TargetRoom = -1;
    const CLayer* layer = LayerOf(system);
    ASSERT_NE(layer, nullptr);
    EXPECT_TRUE(layer->managed);
    EXPECT_EQ(layer->depth, -50);
    EXPECT_EQ(Layer_FindByID(Room_Current, 11)->elementCount, 0);

    // A missing layer of this room does the same.
    ParticleSystem_SetLayer(system, 99);
    EXPECT_EQ(LayerOf(system)->depth, -50);
    EXPECT_EQ(SystemIdOfElement(system), system);
}

TEST_F(ParticleLayers, ClearWithMoveGoesToDepthZeroOnceAndDestroyTakesTheElement)
{
    StartRooms({});
    const int32_t system = ParticleSystem_Create(kEffectsLayer, true);
    ParticleSystem_Clear(system, true);
    const CLayer* layer = LayerOf(system);
    ASSERT_NE(layer, nullptr);
    EXPECT_TRUE(layer->managed);
    EXPECT_EQ(layer->depth, 0);
    // Kept in a variable because the system cannot be asked for its element once it is destroyed.
    const int32_t element = ParticleSystem_Get(system)->layerElement;
    // An unchanged element id shows that a second clear makes no new element for a system already
    // moved to depth 0.
    ParticleSystem_Clear(system, true);
    EXPECT_EQ(ParticleSystem_Get(system)->layerElement, element);
    ParticleSystem_Destroy(system);
    EXPECT_EQ(Layer_FindElement(Room_Current, element, nullptr), nullptr);
}

TEST_F(ParticleLayers, APersistentSystemFindsItsLayerByNameInTheNextRoom)
{
    // The name differs from \"Effects\" only in case, so the match must ignore case.
    StartRooms({NamedLayer("effects", kOtherRoomLayer, 300)});
    const int32_t system = ParticleSystem_Create(kEffectsLayer, true);
    ChangeRoom(1);
    ASSERT_TRUE(ParticleSystem_Exists(system));
    EXPECT_EQ(ParticleSystem_GetLayer(system), kOtherRoomLayer);
    EXPECT_EQ(SystemIdOfElement(system), system);
    // The depth stays the system's own until something sets it.
    EXPECT_EQ(ParticleSystem_Get(system)->depth, 100.0f);
}

TEST_F(ParticleLayers, AMissingLayerIsMadeWithTheNameAtTheSystemsDepth)
{
    StartRooms({});
    const int32_t named = ParticleSystem_Create(kEffectsLayer, true);
    const int32_t managed = ParticleSystem_Create(-1, true);
    ParticleSystem_SetDepth(managed, 40.0f);
    // Without this update the new depth would still be waiting when the room ends, and the system
    // would not yet stand on a layer at 40.
    UpdateActiveLists();
    ChangeRoom(1);
    const CLayer* layer = LayerOf(named);
    ASSERT_NE(layer, nullptr);
    EXPECT_FALSE(layer->managed);
    EXPECT_STREQ(layer->name, "Effects");
    EXPECT_EQ(layer->depth, 100);
    // A system on a managed layer comes back on a managed layer at its depth.
    const CLayer* other = LayerOf(managed);
    ASSERT_NE(other, nullptr);
    EXPECT_TRUE(other->managed);
    EXPECT_EQ(other->depth, 40);
    // And back in the first room, which has the layer.
    ChangeRoom(0);
    // The layer is found by its name again, so the system returns to the room's own layer 10, not
    // to a new one.
    EXPECT_EQ(ParticleSystem_GetLayer(named), kEffectsLayer);
}

TEST_F(ParticleLayers, ASystemThatIsNotPersistentIsDestroyedAtTheRoomsEnd)
{
    StartRooms({});
    const int32_t kept = ParticleSystem_Create(kEffectsLayer, true);
    // Both systems stand on the same layer, so only the persistent argument decides which one
    // survives.
    const int32_t lost = ParticleSystem_Create(kEffectsLayer, false);
    ChangeRoom(1);
    EXPECT_TRUE(ParticleSystem_Exists(kept));
    EXPECT_FALSE(ParticleSystem_Exists(lost));
}

TEST_F(ParticleLayers, AGameWithoutLayersLeavesItsSystemsAloneAcrossRooms)
{
    StartRooms({}, 1);
    // Not persistent, yet it lives through the room change below: without layers the room's end
    // destroys no systems.
    const int32_t system = ParticleSystem_Create(-1, false);
    ParticleSystem_SetDepth(system, 30.0f);
    UpdateActiveLists();
    // Has no effect in a game without layers: the depth stays 30 and no element is made.
    ParticleSystem_SetLayer(system, kEffectsLayer);
    ChangeRoom(1);
    ASSERT_TRUE(ParticleSystem_Exists(system));
    EXPECT_EQ(ParticleSystem_Get(system)->layerElement, -1);
    EXPECT_EQ(ParticleSystem_Get(system)->depth, 30.0f);
    EXPECT_EQ(Room_Current->layerHead, nullptr);
}

}  // namespace
