// Instances deactivated during the draw stage, by a controller's Draw Begin,
// Draw or Draw GUI Begin or by one of the drawn instances' own Draw: the
// instances still active on the layer all get their draw event that frame
// and the next, as they do after a deactivation in a Step.
#include "Files/Room/Room_Draw.h"
#include "tests/support/InstancesTestSupport.h"
#include "tests/support/TestValues.h"

namespace drawdeactivation {

using namespace lxdata;

constexpr int32_t kDrawn = 20;
constexpr int32_t kFirstDrawn = 100002;
constexpr int32_t kDrawBegin = 72, kDrawGuiBegin = 74, kDrawGui = 64;

// Which event of the controller deactivates, which event of the drawn
// instances is counted.
int32_t g_Deactivating = kDrawBegin;

void DeactivateEveryThird(CInstance*, VXObjectBase*)
{
    for (int32_t i = 2; i < kDrawn; i += 3)
        Call("instance_deactivate_object", {Real(kFirstDrawn + i)});
}

EventHandler DeactivateIn(int32_t subtype)
{
    return [subtype](CInstance* self, VXObjectBase* other) {
        if (subtype == g_Deactivating)
            DeactivateEveryThird(self, other);
    };
}

EventHandler Counted(int32_t subtype)
{
    return [subtype](CInstance* self, VXObjectBase*) {
        g_TestEvents.log.push_back(std::to_string(subtype) + ":" + std::to_string(self->id));
        // The second drawn instance deactivates the third, in the walk.
        if (g_Deactivating == -1 && subtype == 0 && self->id == kFirstDrawn + 1)
            Call("instance_deactivate_object", {Real(kFirstDrawn + 2)});
    };
}

class DrawDeactivationTest : public InstancesTest {
protected:
    // A controller on a deeper layer, twenty drawn instances on one layer.
    void StartGame()
    {
        ObjectDesc controller = ObjectNamed("controller",
                                            {On(EVENT_DRAW, kDrawBegin, DeactivateIn(kDrawBegin)),
                                             On(EVENT_DRAW, 0, DeactivateIn(0)),
                                             On(EVENT_DRAW, kDrawGuiBegin, DeactivateIn(kDrawGuiBegin))});
        ObjectDesc drawn = ObjectNamed("drawn",
                                       {On(EVENT_DRAW, 0, Counted(0)), On(EVENT_DRAW, kDrawGui, Counted(kDrawGui))});
        std::vector<RoomInstanceDesc> placed = {Placed(0, 100001)};
        LayerDesc back;
        back.name = "back";
        back.id = 1;
        back.depth = 100;
        back.instances = {100001};
        LayerDesc front;
        front.name = "front";
        front.id = 2;
        for (int32_t i = 0; i < kDrawn; ++i) {
            placed.push_back(Placed(1, kFirstDrawn + i, 8 * i, 0));
            front.instances.push_back(kFirstDrawn + i);
        }
        RoomDesc room = RoomWith(placed);
        room.layers = {back, front};
        Start({controller, drawn}, {room});
    }

    // One frame's draw stage as the frame runs it; the number of times the
    // drawn instances ran the event.
    static int32_t Frame(int32_t counted)
    {
        g_TestEvents.log.clear();
        Room_Current->DeleteMarkedInstances(false);
        DrawRoom();
        UpdateActiveLists();
        const std::string prefix = std::to_string(counted) + ":";
        return int32_t(std::count_if(g_TestEvents.log.begin(), g_TestEvents.log.end(),
                                     [&](const std::string& entry) { return entry.rfind(prefix, 0) == 0; }));
    }
};

TEST_F(DrawDeactivationTest, EveryInstanceStillActiveOnTheLayerIsDrawnInTheFrameOfADeactivation)
{
    const struct {
        const char* where;
        int32_t deactivating;
        int32_t counted;
        int32_t active;
    } cases[] = {
        {"the controller's Draw Begin", kDrawBegin, 0, kDrawn - 6},
        {"the controller's Draw", 0, 0, kDrawn - 6},
        {"the controller's Draw GUI Begin", kDrawGuiBegin, kDrawGui, kDrawn - 6},
        {"a drawn instance's Draw", -1, 0, kDrawn - 1},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.where);
        g_Deactivating = row.deactivating;
        StartGame();
        EXPECT_EQ(Frame(row.counted), row.active) << "the frame of the deactivation";
        EXPECT_EQ(Frame(row.counted), row.active) << "the next frame";
        EndGame();
    }
    g_Deactivating = kDrawBegin;
}

}  // namespace drawdeactivation
