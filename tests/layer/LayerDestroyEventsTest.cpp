// layer_destroy while the destroy and clean-up events of its instances make
// more instances: every instance the layer held gets its events once, what
// the events bring to the layer goes without another round of destroy
// events, and the call ends.
#include "Files/Layer/Layer.h"
#include "Files/Object/Instance_Commands.h"
#include "tests/support/InstancesTestSupport.h"
#include "tests/support/TestValues.h"

namespace layerdestroyevents {

using namespace lxdata;

constexpr int32_t kRespawnDepth = 50;
constexpr int32_t kRespawnBound = 100;

// What the respawner's events do and saw.
struct Tally {
    int32_t destroys = 0;
    int32_t cleanUps = 0;
    std::vector<int32_t> destroyed;
    std::function<void(CInstance*)> onDestroy;
};
Tally g_Tally;

std::vector<int32_t> Sorted(std::vector<int32_t> ids)
{
    std::sort(ids.begin(), ids.end());
    return ids;
}

// The instance id of a reference the create builtins return.
int32_t RefId(const Val& value)
{
    EXPECT_EQ(value.Kind(), VALUE_REF);
    return int32_t(uint32_t(value.v.v64));
}

class LayerDestroyEvents : public InstancesTest {
protected:
    void SetUp() override
    {
        InstancesTest::SetUp();
        g_Tally = Tally{};
        Start({ObjectNamed("respawner",
                           {On(EVENT_DESTROY, 0,
                               [](CInstance* self, VXObjectBase*) {
                                   ++g_Tally.destroys;
                                   g_Tally.destroyed.push_back(self->id);
                                   // Bounded, so that a clear that never ends fails instead.
                                   if (g_Tally.onDestroy && g_Tally.destroys < kRespawnBound)
                                       g_Tally.onDestroy(self);
                               }),
                            On(EVENT_CLEAN_UP, 0, [](CInstance*, VXObjectBase*) { ++g_Tally.cleanUps; })}),
               ObjectNamed("bystander")},
              {RoomWith({})});
    }
    void TearDown() override
    {
        g_Tally = Tally{};
        InstancesTest::TearDown();
    }

    static int32_t NewLayer(int32_t depth, const char* name)
    {
        return int32_t(Number(Call("layer_create", {Real(depth), Str(name)})));
    }
    static std::vector<int32_t> Respawners(int32_t layer, int32_t count)
    {
        std::vector<int32_t> ids;
        for (int32_t i = 0; i < count; ++i)
            ids.push_back(RefId(Call("instance_create_layer", {Real(i), Real(0), Real(layer), Real(0)})));
        return ids;
    }
    static double Count(int32_t object) { return Number(Call("instance_number", {Real(object)})); }
};

// The respawner's event makes one more of its object on its layer, named
// or by id, as long as the game lets it: the newcomer lives through the
// event that made it and goes with the layer.
TEST_F(LayerDestroyEvents, ARespawnerOnTheLayerDoesNotKeepTheDestroyFromEnding)
{
    for (const bool byName : {false, true}) {
        SCOPED_TRACE(byName ? "by name" : "by id");
        g_Tally = Tally{};
        static int32_t s_layer;
        s_layer = NewLayer(0, byName ? "Named" : "Numbered");
        static std::vector<int32_t> s_newcomers;
        s_newcomers.clear();
        g_Tally.onDestroy = [byName](CInstance* self) {
            const Val layer = byName ? Str("Named") : Real(s_layer);
            const Val made = Call("instance_create_layer", {Real(self->x), Real(self->y), layer, Real(0)});
            // The newcomer is live while the event that made it runs.
            s_newcomers.push_back(RefId(made));
            EXPECT_NE(Instance_FindById(s_newcomers.back()), nullptr);
        };
        const std::vector<int32_t> held = Respawners(s_layer, 3);
        Call("layer_destroy", {Real(s_layer)});
        EXPECT_EQ(Sorted(g_Tally.destroyed), held);
        EXPECT_EQ(s_newcomers.size(), 3u);
        EXPECT_EQ(g_Tally.cleanUps, 6) << "the newcomers go with their clean-up events alone";
        EXPECT_EQ(Number(Call("layer_exists", {Real(s_layer)})), 0);
        EXPECT_EQ(Count(0), 0);
    }
}

// A respawner by depth joins the managed layer being destroyed while it is
// cleared: the newcomers go with their clean-up events alone.
TEST_F(LayerDestroyEvents, NewcomersByDepthGoWithoutAnotherRoundOfDestroyEvents)
{
    g_Tally.onDestroy = [](CInstance* self) {
        Call("instance_create_depth", {Real(self->x), Real(self->y), Real(kRespawnDepth), Real(0)});
    };
    std::vector<int32_t> held;
    for (int32_t i = 0; i < 3; ++i)
        held.push_back(RefId(Call("instance_create_depth", {Real(i), Real(0), Real(kRespawnDepth), Real(0)})));
    const int32_t layer = Instance_FindById(held[0])->layerId;
    ASSERT_TRUE(Layer_FindByID(Room_Current, layer)->managed);
    Call("layer_destroy", {Real(layer)});
    EXPECT_EQ(Sorted(g_Tally.destroyed), held);
    EXPECT_EQ(g_Tally.cleanUps, 6);
    EXPECT_EQ(Count(0), 0);
    EXPECT_EQ(Layer_FindByID(Room_Current, layer), nullptr);
    // The depth takes instances again, on a layer of its own.
    const int32_t later = RefId(Call("instance_create_depth", {Real(0), Real(0), Real(kRespawnDepth), Real(0)}));
    EXPECT_NE(Layer_FindByID(Room_Current, Instance_FindById(later)->layerId), nullptr);
}

// What honest games rely on stays: instances the events make elsewhere
// stay, and the other ways of destroying run one event an instance.
TEST_F(LayerDestroyEvents, InstancesMadeOnOtherLayersStayAndTheOtherDestroysStayAsTheyWere)
{
    static int32_t s_elsewhere;
    s_elsewhere = NewLayer(10, "Elsewhere");
    const int32_t layer = NewLayer(0, "Doomed");
    g_Tally.onDestroy = [](CInstance* self) {
        Call("instance_create_layer", {Real(self->x), Real(self->y), Real(s_elsewhere), Real(1)});
    };
    const std::vector<int32_t> held = Respawners(layer, 3);
    Call("layer_destroy", {Real(layer)});
    EXPECT_EQ(Sorted(g_Tally.destroyed), held);
    EXPECT_EQ(Count(1), 3);
    for (int32_t i = 0; i < int32_t(Count(1)); ++i)
        EXPECT_EQ(Instance_FindById(RefId(Call("instance_find", {Real(1), Real(i)})))->layerId, s_elsewhere);

    g_Tally = Tally{};
    g_Tally.onDestroy = [](CInstance* self) {
        Call("instance_create_layer", {Real(self->x), Real(self->y), Real(s_elsewhere), Real(0)});
    };
    Respawners(s_elsewhere, 3);
    Call("layer_destroy_instances", {Real(s_elsewhere)});
    EXPECT_EQ(g_Tally.destroys, 3);
    EXPECT_EQ(Count(0), 3);
    Call("instance_destroy", {Real(0)});
    EXPECT_EQ(g_Tally.destroys, 6);
    EXPECT_EQ(Count(0), 3);
}

}  // namespace layerdestroyevents
