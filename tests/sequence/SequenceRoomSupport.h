// Sequence elements playing in a running writer-made room: the sequences,
// their elements on an asset layer, and the fixture that starts the room
// and updates it as the step stage does.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Files/Layer/Layer.h"
#include "Files/Sequence/Sequence.h"
#include "Files/Sequence/SequenceInstance.h"
#include "Files/Sequence/Sequence_Update.h"
#include "Files/Support/DS/Support_DSMap.h"
#include "Files/Support/Support_EventData.h"
#include "Lumbrix/GameSpeed.h"
#include "tests/sequence/SequenceTestSupport.h"
#include "tests/support/InstancesTestSupport.h"

namespace seqtest {

// The asset layer the elements stand on.
constexpr int32_t kElementLayer = 5;

// The other event that hears broadcast messages.
constexpr int32_t kBroadcast = 76;

inline lxdata::SequenceDesc SequenceOf(int32_t loopmode, float length, float speed = 1.0f, int32_t speedType = 1)
{
    lxdata::SequenceDesc sequence;
    sequence.loopmode = loopmode;
    sequence.length = length;
    sequence.playbackSpeed = speed;
    sequence.playbackSpeedType = speedType;
    return sequence;
}

inline lxdata::LayerSequenceDesc ElementOf(int32_t sequence, float headPosition = 0.0f, float speedScale = 1.0f)
{
    lxdata::LayerSequenceDesc element;
    element.sequence = sequence;
    element.headPosition = headPosition;
    element.speedScale = speedScale;
    return element;
}

inline lxdata::RoomDesc RoomPlaying(std::vector<lxdata::LayerSequenceDesc> elements, bool persistent = false)
{
    lxdata::RoomDesc room;
    room.name = "room";
    room.persistent = persistent;
    lxdata::LayerDesc assets;
    assets.name = "Assets";
    assets.id = kElementLayer;
    assets.type = 3;
    assets.sequences = std::move(elements);
    room.layers = {assets};
    return room;
}

// The current event map's entry as text: a string, or a number printed whole.
inline std::string EventEntry(const char* key)
{
    CDS_Map* map = DsMap_Get(g_EventData);
    if (!map)
        return "<no map>";
    Val name(key);
    const DsMapNode* node = map->Find(&name.v);
    if (!node)
        return "<none>";
    Val value;
    RValue_Copy(&value.v, &node->value);
    return value.Kind() == VALUE_STRING ? Text(value) : std::to_string(int64_t(Number(value)));
}

class SequenceRoomTest : public InstancesTest {
protected:
    void SetUp() override
    {
        InstancesTest::SetUp();
        savedFps = g_GameSpeed.fps.load();
    }

    void TearDown() override
    {
        InstancesTest::TearDown();
        g_GameSpeed.fps.store(savedFps);
    }

    void StartPlaying(std::vector<std::optional<lxdata::SequenceDesc>> sequences,
                      std::vector<lxdata::LayerSequenceDesc> elements,
                      std::vector<std::optional<lxdata::ObjectDesc>> objects = {ObjectNamed("none")})
    {
        startSequences = std::move(sequences);
        Start(std::move(objects), {RoomPlaying(std::move(elements)), RoomWith({})});
    }

    // The room's i-th sequence element in the order of its list.
    static CLayerSequenceElement* Element(int32_t i)
    {
        EXPECT_LT(i, Room_Current->sequenceElementIds.count);
        return static_cast<CLayerSequenceElement*>(
            Layer_FindElement(Room_Current, Room_Current->sequenceElementIds.ids[i], nullptr));
    }
    static CSequenceInstance* Playing(int32_t i) { return SequenceManager_GetInstance(Element(i)->instanceId); }
    static void Update() { Sequence_UpdateAll(&g_SequenceManager, Room_Current); }

    double savedFps = 0.0;
};

}  // namespace seqtest
