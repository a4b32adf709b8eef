// The active list's depth order: every insertion lands where the walk from
// the list's tail stops (after the last instance whose sorted depth is not
// above the new depth), whatever the depths (equal, negative, infinite,
// NaN) and whatever path inserts or moves the instance.
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <set>

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Input/VirtualKeys.h"
#include "Files/Object/Instance_Commands.h"
#include "Files/Room/Room_DepthIndex.h"
#include "Files/Room/Room_Load.h"
#include "Files/Run/Game_Save.h"
#include "tests/support/VariablesTestSupport.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kMax = std::numeric_limits<float>::max();

// The active list as the walk from its tail builds it.
class WalkModel {
public:
    void Insert(CInstance* instance)
    {
        auto at = order.end();
        while (at != order.begin() && (*std::prev(at))->sortedDepth > instance->depth)
            --at;
        order.insert(at, instance);
    }

    void Remove(CInstance* instance) { order.erase(std::find(order.begin(), order.end(), instance)); }

    std::vector<int32_t> Ids() const
    {
        std::vector<int32_t> ids;
        for (const CInstance* instance : order)
            ids.push_back(instance->id);
        return ids;
    }

    std::vector<CInstance*> order;
};

struct DepthOp {
    enum Kind {
        Create,  // a new instance at the depth
        Move,  // the n-th instance made leaves the list and comes back at the depth
        Leave,  // the n-th instance made leaves the list
        Return,  // the n-th instance made comes back at its depth
        Rewrite,  // the n-th instance made keeps its place with this sorted depth
    } kind;
    int32_t which;
    float depth;
};

class DepthOrderTest : public VariablesTest {
protected:
    void StartLegacy(std::vector<std::optional<lxdata::ObjectDesc>> objects,
                     std::vector<std::optional<lxdata::RoomDesc>> rooms)
    {
        Start(std::move(objects), std::move(rooms), 1);
    }

    // Applies the operation to the room and to the model of the walk.
    void Apply(const DepthOp& op)
    {
        CRoom* room = Room_Current;
        if (op.kind == DepthOp::Create) {
            auto* instance = new CInstance(0.0f, 0.0f, Room_GetLastInstanceId() + 1, 0, true);
            Room_SetLastInstanceId(instance->id);
            instance->depth = op.depth;
            model.Insert(instance);
            room->AddInstance(instance);
            made.push_back(instance);
            listed.insert(instance);
            return;
        }
        CInstance* instance = made[size_t(op.which) % made.size()];
        const bool inList = listed.count(instance) > 0;
        if (op.kind == DepthOp::Rewrite) {
            if (inList) {
                instance->sortedDepth = op.depth;
                DepthIndex_Refresh(instance);
            }
            return;
        }
        if (inList && op.kind != DepthOp::Return) {
            model.Remove(instance);
            room->UnlinkInstance(instance);
            listed.erase(instance);
        }
        if (op.kind == DepthOp::Leave || (op.kind == DepthOp::Return && inList))
            return;
        if (op.kind == DepthOp::Move)
            instance->depth = op.depth;
        model.Insert(instance);
        room->InsertByDepth(instance);
        listed.insert(instance);
    }

    // Instances out of the list go back in, and the room drops them all.
    void DropAll()
    {
        for (size_t i = 0; i < made.size(); ++i)
            Apply({DepthOp::Return, int32_t(i), 0});
        Room_Current->DeleteAllActive();
        model = {};
        made.clear();
        listed.clear();
    }

    void ExpectListAsWalked()
    {
        EXPECT_EQ(ActiveIds(), model.Ids());
        std::vector<int32_t> backwards;
        for (CInstance* i = Room_Current->activeTail; i; i = i->previousInstance)
            backwards.insert(backwards.begin(), i->id);
        EXPECT_EQ(backwards, model.Ids());
        EXPECT_EQ(Room_Current->activeCount, int32_t(model.order.size()));
    }

    WalkModel model;
    std::vector<CInstance*> made;
    std::set<CInstance*> listed;
};

// The index holds the active list in its order, and for any depth finds
// the place the walk from the tail finds: every depth in the list and the
// depths just above and below it, the infinities and NaN.
void ExpectIndexOnList(const CRoom* room)
{
    std::vector<CInstance*> inOrder;
    std::function<void(CInstance*, CInstance*)> visit = [&](CInstance* node, CInstance* parent) {
        if (!node)
            return;
        EXPECT_EQ(node->depthNode.parent, parent);
        visit(node->depthNode.left, node);
        inOrder.push_back(node);
        visit(node->depthNode.right, node);
    };
    visit(room->activeIndex.root, nullptr);
    std::vector<CInstance*> list;
    std::vector<float> probes{kInf, -kInf, kNaN};
    for (CInstance* i = room->activeHead; i; i = i->nextInstance) {
        list.push_back(i);
        probes.insert(probes.end(),
                      {i->sortedDepth, std::nextafter(i->sortedDepth, kInf), std::nextafter(i->sortedDepth, -kInf)});
    }
    ASSERT_EQ(inOrder, list);
    for (const float depth : probes) {
        CInstance* walked = room->activeTail;
        while (walked && walked->sortedDepth > depth)
            walked = walked->previousInstance;
        EXPECT_EQ(DepthIndex_FindPlace(room->activeIndex, room->activeTail, depth), walked) << depth;
    }
}

struct DepthSequence {
    const char* name;
    std::vector<DepthOp> ops;
};

DepthOp Create(float depth)
{
    return {DepthOp::Create, 0, depth};
}

DepthOp Move(int32_t which, float depth)
{
    return {DepthOp::Move, which, depth};
}

DepthOp Leave(int32_t which)
{
    return {DepthOp::Leave, which, 0};
}

DepthOp Return(int32_t which)
{
    return {DepthOp::Return, which, 0};
}

DepthOp Rewrite(int32_t which, float depth)
{
    return {DepthOp::Rewrite, which, depth};
}

TEST_F(DepthOrderTest, EveryInsertionLandsWhereTheWalkFromTheTailStops)
{
    const std::vector<DepthSequence> sequences{
        {"equal depths in the order they came", {Create(0), Create(0), Create(0), Move(0, 0), Create(0)}},
        {"negative depths in front",
         {Create(5), Create(-5), Create(0), Create(-5), Create(5), Create(-10), Move(2, -5), Move(4, 0)}},
        {"the extremes",
         {Create(kInf), Create(-kInf), Create(kMax), Create(-kMax), Create(1e-45f), Create(-0.0f), Create(0.0f),
          Move(0, -kInf), Move(1, kInf), Create(kInf), Create(-kInf)}},
        {"a NaN stops the walk and goes to the tail",
         {Create(10), Create(kNaN), Create(0), Create(20), Create(-kInf), Create(kNaN), Create(5), Leave(1), Create(-1),
          Create(15), Leave(5), Create(-2), Create(kNaN), Move(0, kNaN), Create(30)}},
        {"depth changes, leaving and coming back",
         {Create(1), Create(2), Create(3), Create(4), Move(3, 0), Move(0, 5), Leave(1), Create(2), Return(1), Leave(0),
          Leave(2), Return(2), Return(0)}},
        {"sorted depths written in place",
         {Create(0), Create(10), Create(20), Rewrite(1, -10), Create(-5), Rewrite(2, kNaN), Create(-20), Rewrite(2, 5),
          Create(6), Rewrite(0, 30), Create(25)}},
    };
    Start({ObjectNamed("a")}, {RoomWith({})});
    for (const DepthSequence& sequence : sequences) {
        SCOPED_TRACE(sequence.name);
        for (const DepthOp& op : sequence.ops) {
            Apply(op);
            ExpectListAsWalked();
            ExpectIndexOnList(Room_Current);
        }
        DropAll();
    }
}

// Long runs over depths with many ties: the index and the walk never part.
TEST_F(DepthOrderTest, LongRunsOfMixedOperationsFollowTheWalk)
{
    const float depths[] = {0, 0, 0, 10, -10, 2.5f, -0.0f, 1e30f, -1e30f, kInf, -kInf, kNaN, kMax, 10, -10};
    Start({ObjectNamed("a")}, {RoomWith({})});
    std::mt19937 random(1234);
    for (int32_t step = 0; step < 3000; ++step) {
        const float depth = depths[random() % std::size(depths)];
        const int32_t which = int32_t(random() % 1000);
        const uint32_t pick = random() % 10;
        const DepthOp::Kind kind = made.size() < 8 || pick < 3 ? DepthOp::Create
            : pick < 6                                         ? DepthOp::Move
            : pick < 7                                         ? DepthOp::Leave
            : pick < 9                                         ? DepthOp::Return
                                                               : DepthOp::Rewrite;
        Apply({kind, which, depth});
        ASSERT_EQ(ActiveIds(), model.Ids()) << "step " << step;
        if (step % 100 == 0)
            ExpectIndexOnList(Room_Current);
    }
    ExpectIndexOnList(Room_Current);
    DropAll();
}

// Room start, creation, depth changes, deactivation, instance_change, the
// purge, a saved game loaded back and a persistent room left and entered
// again: the index stays on the list, and the order is the walk's.
TEST_F(DepthOrderTest, EveryPathThatMovesInstancesKeepsTheIndexOnTheList)
{
    lxdata::ObjectDesc near = ObjectNamed("near");
    lxdata::ObjectDesc far = ObjectNamed("far");
    far.depth = 10;
    StartLegacy(
        {near, far},
        {RoomWith({Placed(1, 100001), Placed(0, 100002), Placed(1, 100003), Placed(0, 100004)}, true), RoomWith({})});
    EXPECT_EQ(ActiveIds(), (std::vector<int32_t>{100002, 100004, 100001, 100003}));
    ExpectIndexOnList(Room_Current);

    Command_CreateInstanceDepth(0, 0, 0, 5, nullptr, nullptr);
    Command_CreateInstanceDepth(0, 0, 0, -5, nullptr, nullptr);
    EXPECT_EQ(ActiveIds(), (std::vector<int32_t>{100102, 100002, 100004, 100101, 100001, 100003}));
    // A NaN depth goes to the tail and stops every later walk there.
    WriteReal(Instance_FindById(100003), "depth", -1e300);
    WriteReal(Instance_FindById(100002), "depth", std::nan(""));
    UpdateActiveLists();
    EXPECT_EQ(ActiveIds(), (std::vector<int32_t>{100003, 100102, 100004, 100101, 100001, 100002}));
    Command_CreateInstanceDepth(0, 0, 0, -20, nullptr, nullptr);
    EXPECT_EQ(ActiveIds(), (std::vector<int32_t>{100003, 100102, 100004, 100101, 100001, 100002, 100103}));
    ExpectIndexOnList(Room_Current);

    Instance_FindById(100102)->Deactivate();
    UpdateActiveLists();
    Instance_FindById(100102)->Activate();
    Command_ChangeInstance(Instance_FindById(100004), 1, false);
    UpdateActiveLists();
    EXPECT_EQ(ActiveIds(), (std::vector<int32_t>{100003, 100101, 100001, 100002, 100103, 100102, 100004}));
    ExpectIndexOnList(Room_Current);
    Command_DestroyInstance(Instance_FindById(100002));
    Room_Current->DeleteMarkedInstances(false);
    EXPECT_EQ(ActiveIds(), (std::vector<int32_t>{100003, 100101, 100001, 100103, 100102, 100004}));
    ExpectIndexOnList(Room_Current);

    // A load inserts the saved instances by depth in their saved order: without the NaN they sort again.
    IO_VirtualKeyCreateSlots();
    const int32_t saved = Buffer_Create(256, BUFFER_GROW, 1);
    ASSERT_TRUE(Game_SaveBuffer(saved));
    Command_CreateInstanceDepth(0, 0, 0, 0, nullptr, nullptr);
    ASSERT_TRUE(Game_LoadBuffer(saved));
    EXPECT_TRUE(Game_ProcessQueuedLoad());
    Buffer_Free(saved);
    IO_VirtualKeyFreeSlots();
    const std::vector<int32_t> loaded{100003, 100103, 100102, 100101, 100001, 100004};
    EXPECT_EQ(ActiveIds(), loaded);
    ExpectIndexOnList(Room_Current);

    Run_EndRoom(false);
    Run_StartRoom(1, false);
    Command_CreateInstanceDepth(0, 0, 0, 0, nullptr, nullptr);
    ExpectIndexOnList(Room_Current);
    Run_EndRoom(false);
    Run_StartRoom(0, false);
    EXPECT_EQ(ActiveIds(), loaded);
    ExpectIndexOnList(Room_Current);
}

}  // namespace
