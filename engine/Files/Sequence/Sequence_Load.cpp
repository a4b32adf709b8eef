// SEQN: a word, the entry count and the offsets of the sequence records (0:
// an entry without a record). A record holds the name, loop mode, playback
// speed and its type, length, origin and volume, then the message keyframes,
// the tracks, the event-function entries and the moment keyframes.
#include "Files/Sequence/Sequence_Load.h"

#include <cstdio>
#include <memory>
#include <string>

#include "Files/Code/Code_Function.h"
#include "Files/Layer/Layer.h"
#include "Files/Sequence/Sequence.h"
#include "Files/Sequence/SequenceManager.h"
#include "Files/Sequence/SequenceReader.h"
#include "Files/Sequence/SequenceTrack.h"
#include "Lumbrix/GameData.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr uint32_t kSequenceRecordBytes = 36;
constexpr uint32_t kEventChannelBytes = 8;
constexpr uint32_t kEventEntryBytes = 8;
// A message or moment keyframe this close below the end is taken to stand on it.
constexpr float kHeadSnap = 0.0002f;

// A message or moment keyframe's head: a key just short of the end moves
// onto it and the length becomes 0, both written back into the record so
// that it reads the same again.
float CorrectHead(uint8_t* head, float length)
{
    float key = GameData_ReadF32(head);
    if (key < length && key > length - kHeadSnap) {
        key = length;
        memcpy(head, &key, 4);
    }
    const float none = 0.0f;
    memcpy(head + 4, &none, 4);
    return key;
}

template <typename Key>
using ChannelMapPtr = std::unique_ptr<typename Keyframe<Key>::ChannelMap>;

CMessageEventKey* ReadMessageChannel(const SequenceReader& reader, uint8_t*& at)
{
    const uint8_t* record = reader.Take(at, kEventChannelBytes, "message channel");
    const int32_t count = GameData_ReadS32(record + 4);
    reader.CheckCount(at, count, 4, "messages");
    auto* key = new CMessageEventKey();
    key->channel = GameData_ReadS32(record);
    if (count <= 0)
        return key;
    key->messages = static_cast<char**>(LX_ALLOC(uint64_t(count) * sizeof(char*), true));
    key->messageCount = count;
    for (int32_t i = 0; i < count; ++i)
        key->messages[i] = reader.CopyText(reader.Word(at, "message"), "message");
    return key;
}

// A moment channel record names at most one function; the record carries no
// length, so more would leave the read inside it.
CMomentEventKey* ReadMomentChannel(const SequenceReader& reader, uint8_t*& at)
{
    const uint8_t* record = reader.Take(at, kEventChannelBytes, "moment channel");
    const int32_t count = GameData_ReadS32(record + 4);
    if (count > 1)
        reader.Fail("moment channel record with %d function names", count);
    auto* key = new CMomentEventKey();
    key->channel = GameData_ReadS32(record);
    if (count == 1)
        key->eventName = reader.CopyText(reader.Word(at, "moment function"), "moment function name");
    return key;
}

template <typename Key>
void ReadEventKeyframes(const SequenceReader& reader, uint8_t*& at, CKeyFrameStore<Key>* store, float length,
                        Key* (*readChannel)(const SequenceReader&, uint8_t*&))
{
    const int32_t count = int32_t(reader.Word(at, "event keyframes"));
    reader.CheckCount(at, count, SEQUENCE_KEYFRAME_HEAD_BYTES, "event keyframes");
    for (int32_t i = 0; i < count; ++i) {
        uint8_t* head = reader.Take(at, SEQUENCE_KEYFRAME_HEAD_BYTES, "event keyframe");
        const float key = CorrectHead(head, length);
        const int32_t channelCount = GameData_ReadS32(head + 16);
        reader.CheckCount(at, channelCount, kEventChannelBytes, "event keyframe channels");
        ChannelMapPtr<Key> channels = std::make_unique<typename Keyframe<Key>::ChannelMap>(1);
        for (int32_t c = 0; c < channelCount; ++c) {
            Key* read = readChannel(reader, at);
            channels->Insert(read->channel, read);
        }
        if (store->AddKeyframe(key, 0.0f, GameData_ReadU32(head + 8) != 0, GameData_ReadU32(head + 12) != 0,
                               channels.get()))
            channels.release();
    }
}

// Function names become ids now; entries outside the event members are
// counted and bind nothing.
void ReadEventFunctions(const SequenceReader& reader, uint8_t*& at, CSequence* sequence)
{
    const int32_t count = int32_t(reader.Word(at, "event functions"));
    reader.CheckCount(at, count, kEventEntryBytes, "event functions");
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t* entry = reader.Take(at, kEventEntryBytes, "event function");
        const char* name = reader.Text(GameData_ReadU32(entry + 4), "event function name");
        if (!name || !*name)
            continue;
        ++sequence->eventFunctionCount;
        const int32_t event = GameData_ReadS32(entry);
        int32_t function = -1;
        if (event >= 0 && event < SEQUENCE_EVENT_COUNT && Function_Find(name, &function))
            sequence->eventFunctions.Insert(event, function);
    }
}

}  // namespace

void CSequence::LoadFromData(uint8_t* record, uint8_t* image, const char* owner)
{
    if (!record || !image)
        return;
    SequenceReader reader{image, owner};
    uint8_t* at = record;
    const uint8_t* fixed = reader.Take(at, kSequenceRecordBytes - 4, "record");
    const char* stored = reader.Text(GameData_ReadU32(fixed), "name");
    if (stored) {
        name = String_Duplicate(stored);
        reader.owner += std::string(" (") + stored + ")";
    }
    loopmode = GameData_ReadS32(fixed + 4);
    playbackSpeed = GameData_ReadF32(fixed + 8);
    playbackSpeedType = GameData_ReadS32(fixed + 12);
    length = GameData_ReadF32(fixed + 16);
    xorigin = float(GameData_ReadS32(fixed + 20));
    yorigin = float(GameData_ReadS32(fixed + 24));
    volume = GameData_ReadF32(fixed + 28);
    ReadEventKeyframes(reader, at, messageEventKeyframes, length, ReadMessageChannel);
    const int32_t trackCount = int32_t(reader.Word(at, "tracks"));
    reader.CheckCount(at, trackCount, SEQUENCE_TRACK_HEADER_BYTES, "tracks");
    for (int32_t i = 0; i < trackCount; ++i)
        AddTrackAtFront(SequenceTrack_Create(reader, at, 0));
    ReadEventFunctions(reader, at, this);
    ReadEventKeyframes(reader, at, momentKeyframes, length, ReadMomentChannel);
}

bool Sequence_LoadChunk(uint8_t* chunk, uint32_t size, uint8_t* data)
{
    const uint32_t count = GameData_ChunkU32(chunk, size, 4, "sequence count");
    GameData_CheckInChunk(chunk, size, chunk + 8, count, 4, "sequence records");
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t offset = GameData_ReadU32(chunk + 8 + 4 * uint64_t(i));
        char owner[32];
        snprintf(owner, sizeof(owner), "sequence %u", i);
        uint8_t* record = offset ? GameData_At(offset, kSequenceRecordBytes, owner) : nullptr;
        CSequence* sequence = SequenceManager_CreateSequence();
        if (!sequence)
            GameData_Fail("%s: no slot in the sequence table", owner);
        // The sequence keeps the slot it was given, which is the entry's own
        // unless sequences were made before the chunk.
        sequence->fromDataFile = true;
        sequence->LoadFromData(record, data, owner);
    }
    g_SequenceDataFileCount = int32_t(count);
    return true;
}

void Room_AddSequenceLayer(CRoom* room, const uint8_t* ids, int32_t count)
{
    if (!room || count <= 0)
        return;
    CLayer* layer = Layer_Create(room, 0, "Sequence");
    if (!layer)
        return;
    Layer_SetDataLastId(layer->id);
    const SlotTable<CSequence>& table = g_SequenceManager.sequences;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t index = GameData_ReadS32(ids + 4 * int64_t(i));
        if (index < 0 || index >= table.count || !table.Get(index))
            continue;
        CLayerSequenceElement* element = Layer_NewSequenceElement();
        element->sequenceIndex = index;
        Layer_AddElement(room, layer, element, false);
    }
}
