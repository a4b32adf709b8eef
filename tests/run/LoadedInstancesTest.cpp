// Instances after a load: the next instance made takes an id above every
// id the load brought in, whatever the stream's last instance id says, and
// an honest save goes on from its own last id; an instance saved in the
// step of its change of object comes back counted with its new object.
#include <climits>

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Room/Room_Table.h"
#include "Files/Run/Game_Save.h"
#include "Files/Run/Run_Frame.h"
#include "tests/support/InstancesTestSupport.h"
#include "tests/support/TestValues.h"

namespace loadedinstances {

using namespace lxdata;

// The header's last instance id: the placed instance is 100001, the first made 100101.
constexpr int32_t kHeaderLastId = 100100;

class LoadedInstancesTest : public InstancesTest {
protected:
    void StartGame() { Start({ObjectNamed("a"), ObjectNamed("b")}, {RoomWith({Placed(0, 100001)})}); }

    static std::vector<uint8_t> Saved()
    {
        const int32_t handle = Buffer_Create(256, BUFFER_GROW, 1);
        Call("game_save_buffer", {Real(handle)});
        const IBuffer* buffer = Buffer_Get(handle);
        std::vector<uint8_t> bytes(buffer->data, buffer->data + buffer->cursor);
        Buffer_Free(handle);
        return bytes;
    }

    static bool Load(const std::vector<uint8_t>& bytes)
    {
        const int32_t handle = Buffer_Create(int32_t(bytes.size()), BUFFER_GROW, 1);
        Buffer_Get(handle)->WriteBytes(bytes.data(), 1, int32_t(bytes.size()));
        Call("game_load_buffer", {Real(handle)});
        const bool loaded = Game_ProcessQueuedLoad();
        Buffer_Free(handle);
        return loaded;
    }

    // The stream with its one word `from` written as `to`.
    static std::vector<uint8_t> Renumbered(std::vector<uint8_t> bytes, int32_t from, int32_t to)
    {
        uint8_t pattern[4], replacement[4];
        memcpy(pattern, &from, 4);
        memcpy(replacement, &to, 4);
        int32_t found = 0;
        for (size_t at = 0; at + 4 <= bytes.size(); ++at) {
            if (memcmp(&bytes[at], pattern, 4) == 0) {
                memcpy(&bytes[at], replacement, 4);
                ++found;
            }
        }
        EXPECT_EQ(found, 1) << from;
        return bytes;
    }

    static int32_t Made()
    {
        const Val made = Call("instance_create_depth", {Real(0), Real(0), Real(0), Real(0)});
        return RValue_GetInt32(&made.v);
    }

    // The live instances' ids, each once per instance that holds it.
    static std::vector<int32_t> LiveIds()
    {
        std::vector<int32_t> ids;
        for (const CInstance* i = Room_Current->activeHead; i; i = i->nextInstance)
            ids.push_back(i->id);
        std::sort(ids.begin(), ids.end());
        return ids;
    }
};

TEST_F(LoadedInstancesTest, AnInstanceNumberedPastTheStreamsLastIdKeepsItsIdToItself)
{
    StartGame();
    const std::vector<uint8_t> stream = Renumbered(Saved(), 100001, kHeaderLastId + 1);
    ASSERT_TRUE(Load(stream));
    EXPECT_EQ(LiveIds(), std::vector<int32_t>{kHeaderLastId + 1});
    const int32_t first = Made();
    const int32_t second = Made();
    EXPECT_EQ(LiveIds(), (std::vector<int32_t>{kHeaderLastId + 1, kHeaderLastId + 2, kHeaderLastId + 3}));
    EXPECT_EQ(first, kHeaderLastId + 2);
    EXPECT_EQ(second, kHeaderLastId + 3);
    EXPECT_EQ(Instance_FindById(kHeaderLastId + 1)->x, 0.0f);
}

TEST_F(LoadedInstancesTest, AnHonestSaveGoesOnFromItsLastIdAfterARestart)
{
    StartGame();
    while (Room_GetLastInstanceId() < 100150)
        Made();
    const std::vector<uint8_t> stream = Saved();
    Call("game_restart");
    ASSERT_FALSE(Run_ProcessPendingRoom());
    ASSERT_TRUE(Load(stream));
    EXPECT_EQ(Made(), 100151);
    const std::vector<int32_t> ids = LiveIds();
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 100151), 1);
    EXPECT_EQ(ids.size(), 52u);
}

// A stream whose last id stands below the ids a room not yet visited
// places: a persistent instance made after the load takes none of them, and
// the room's own instances all come in at the first visit.
TEST_F(LoadedInstancesTest, AStreamsLastIdBelowTheIdsTheRoomsPlaceHandsOutNoneOfThem)
{
    ObjectDesc carried = ObjectNamed("carried");
    carried.persistent = true;
    Start({ObjectNamed("a"), carried},
          {RoomWith({Placed(0, 100001)}), RoomWith({Placed(0, 100002), Placed(0, 100003)})});
    ASSERT_TRUE(Load(Renumbered(Saved(), kHeaderLastId, 100000)));
    const Val made = Call("instance_create_depth", {Real(0), Real(0), Real(0), Real(1)});
    const int32_t madeId = RValue_GetInt32(&made.v);
    EXPECT_GT(madeId, 100003);
    Call("room_goto", {Real(1)});
    ASSERT_FALSE(Run_ProcessPendingRoom());
    EXPECT_EQ(LiveIds(), (std::vector<int32_t>{100002, 100003, madeId}));
}

// No id is left above the largest: such a stream is refused and the game
// goes on as it was.
TEST_F(LoadedInstancesTest, AStreamWithAnInstanceAtTheLargestIdIsRefused)
{
    StartGame();
    const std::vector<uint8_t> honest = Saved();
    for (const int32_t from : {100001, kHeaderLastId}) {
        SCOPED_TRACE(from);
        const int32_t last = Room_GetLastInstanceId();
        ASSERT_FALSE(Load(Renumbered(honest, from, INT_MAX)));
        EXPECT_EQ(Room_GetLastInstanceId(), last);
        EXPECT_EQ(Made(), last + 1);
    }
}

TEST_F(LoadedInstancesTest, AnInstanceSavedInTheStepOfItsChangeOfObjectIsCountedWithTheNewObject)
{
    StartGame();
    CallOn(Instance_FindById(100001), nullptr, "instance_change", {Real(1), Bool(false)});
    const std::vector<uint8_t> stream = Saved();
    UpdateActiveLists();
    ASSERT_TRUE(Load(stream));
    for (int32_t step = 0; step < 2; ++step) {
        EXPECT_EQ(Number(Call("instance_number", {Real(0)})), 0) << step;
        EXPECT_EQ(Number(Call("instance_number", {Real(1)})), 1) << step;
        UpdateActiveLists();
    }
}

}  // namespace loadedinstances
