#include "Files/Input/InputRecorder.h"

#include <algorithm>
#include <array>
#include <type_traits>
#include <utility>

#include "Files/Base/Random.h"
#include "Files/Buffer/Buffer_Standard.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Files/IO/AsyncRequest.h"
#include "Files/IO/Files/LoadSave.h"
#include "Files/Input/IO_State.h"
#include "Files/Support/DS/Support_DSMap.h"
#include "Platform/Console.h"
#include "Platform/MemoryManager.h"

InputRecorder g_InputRecorder;
int64_t g_InputRecordingLimit = int64_t(1) << 30;

namespace {

constexpr int32_t kInitialSize = 1024;
// Playback ends when fewer bytes than this are left.
constexpr int32_t kEndMargin = 16;
// The asynchronous system event (other-event subtype).
constexpr int32_t ASYNC_EVENT_SYSTEM = 75;

void WriteWord(IBuffer* buffer, int32_t type, int64_t value)
{
    RValue v;
    RValue_SetReal(&v, double(value));
    buffer->Write(type, &v);
}

// False, with 0, past the data's end.
bool ReadWord(IBuffer* buffer, int32_t type, int64_t* value)
{
    RValue v;
    RValue_SetUndefined(&v);
    const bool read = buffer->Read(type, &v) == BUFFER_OK;
    *value = read ? RValue_GetInt64(&v) : 0;
    RValue_Free(&v);
    return read;
}

int64_t InputRecorder_ReadWord(IBuffer* buffer, int32_t type)
{
    int64_t value = 0;
    ReadWord(buffer, type, &value);
    return value;
}

int32_t DeviceCount(int32_t flags)
{
    if (flags & INPUT_RECORD_ALL_MICE)
        return IO_MOUSE_DEVICES;
    return (flags & INPUT_RECORD_MOUSE) ? 1 : 0;
}

// The frame entry's values in their order: the devices, then the keyboard.
// Writing and reading walk the same list, so they cannot drift apart.
template <typename Visit>
void VisitFrameEntry(int32_t flags, Visit visit)
{
    IOFrameInput& f = g_IOFrame;
    for (int32_t device = 0; device < DeviceCount(flags); ++device) {
        visit(f.deviceX[device]);
        visit(f.deviceY[device]);
        visit(f.mouseLastButton[device]);
        visit(f.mouseButton[device]);
        for (int32_t button = 0; button < IO_MOUSE_BUTTONS; ++button) {
            const int32_t index = device * IO_MOUSE_BUTTONS + button;
            visit(f.mouseHeld[index]);
            visit(f.mouseReleased[index]);
            visit(f.mousePressed[index]);
        }
        visit(f.wheelUp[device]);
        visit(f.wheelDown[device]);
    }
    if (!(flags & INPUT_RECORD_KEYBOARD))
        return;
    visit(f.lastKey);
    visit(f.currentKey);
    for (int32_t key = 0; key < IO_KEY_COUNT; ++key) {
        visit(f.keyHeld[key]);
        visit(f.keyReleased[key]);
        visit(f.keyPressed[key]);
    }
    for (uint8_t& any : f.anyKey)
        visit(any);
}

// The most values a frame entry holds: every device and the keyboard.
constexpr int32_t kMaxEntryWords = IO_MOUSE_DEVICES * 21 + 2 + IO_KEY_COUNT * 3 + 3;
using FrameEntry = std::array<int32_t, kMaxEntryWords>;

// The frame entry of the frame side, as 32-bit words; their count.
int32_t TakeFrameEntry(int32_t flags, FrameEntry* entry)
{
    int32_t count = 0;
    VisitFrameEntry(flags, [&](auto& value) { (*entry)[size_t(count++)] = int32_t(value); });
    return count;
}

int32_t FrameEntryWords(int32_t flags)
{
    int32_t words = 0;
    VisitFrameEntry(flags, [&](auto&) { ++words; });
    return words;
}

// Words read back into the frame side; those past the data's end read 0.
void PutFrameEntry(int32_t flags, IBuffer* buffer)
{
    FrameEntry entry{};
    const int32_t read = buffer->ReadBytes(entry.data(), 4, FrameEntryWords(flags)) / 4;
    std::fill(entry.begin() + read, entry.end(), 0);
    int32_t index = 0;
    VisitFrameEntry(flags, [&](auto& value) {
        value = static_cast<std::remove_reference_t<decltype(value)>>(entry[size_t(index++)]);
    });
}

void FreeBuffer(IBuffer** buffer)
{
    delete *buffer;
    *buffer = nullptr;
}

constexpr size_t kRandomWords = sizeof(RandomState::words) / sizeof(uint32_t);

// What a recording's header holds after its version.
struct PlaybackHeader {
    RandomState random;
    int32_t frameCount = 0;
    int32_t flags = 0;
    char* text = nullptr;
};

// False, with nothing kept, when the data ends inside the header: words of
// nothing would seed the random numbers with zeros.
bool ReadHeader(IBuffer* buffer, PlaybackHeader* header)
{
    // Seed, index, the generator's words and a reserved word.
    int64_t words[3 + kRandomWords];
    for (int64_t& word : words) {
        if (!ReadWord(buffer, BUFFER_U32, &word))
            return false;
    }
    int64_t frameCount = 0;
    int64_t flags = 0;
    if (!ReadWord(buffer, BUFFER_S32, &frameCount) || !ReadWord(buffer, BUFFER_S32, &flags))
        return false;
    char* text = buffer->ReadString();
    if (!text)
        return false;
    header->random.seed = uint32_t(words[0]);
    header->random.index = uint32_t(words[1]);
    for (size_t i = 0; i < kRandomWords; ++i)
        header->random.words[i] = uint32_t(words[2 + i]);
    header->frameCount = int32_t(frameCount);
    header->flags = int32_t(flags);
    header->text = text;
    return true;
}

// A fixed buffer over an unpacked block, which it owns.
IBuffer* UnpackedBuffer(uint8_t* block, int32_t size)
{
    auto* buffer = new Buffer_Standard();
    buffer->InitFromMemory(block, size, BUFFER_FIXED, 1, true);
    buffer->usedSize = size;
    return buffer;
}

// How far a recording's header is looked for at first; a longer header (a
// long text) is read again from a prefix twice as long.
constexpr int64_t kHeaderPrefix = 4096;

enum class HeaderRead { Whole, Cut, Refused };

// The header from the first bytes of the packed data, into a buffer of those
// bytes whose cursor is past the header; more tells whether the data goes on
// past them. A damaged stream and another version are refused (reported).
HeaderRead ReadPlaybackHeader(IBuffer& packed, PlaybackHeader* header, IBuffer** loaded, bool* more)
{
    for (int64_t prefix = kHeaderPrefix;; prefix *= 2) {
        int32_t size = 0;
        uint8_t* unpacked = packed.DecompressPrefix(&size, std::min(prefix, g_InputRecordingLimit), more);
        if (!unpacked)
            return HeaderRead::Refused;
        IBuffer* buffer = UnpackedBuffer(unpacked, size);
        const int64_t version = InputRecorder_ReadWord(buffer, BUFFER_S32);
        if (version != INPUT_RECORDER_VERSION) {
            g_pDebugConsole->Output("Version mismatch in input playback %d to %d \n", int32_t(version),
                                    INPUT_RECORDER_VERSION);
            FreeBuffer(&buffer);
            return HeaderRead::Refused;
        }
        // A text that runs to the end of the prefix may go on past it.
        const bool read = ReadHeader(buffer, header);
        if (read && (buffer->cursor <= size || !*more)) {
            *loaded = buffer;
            return HeaderRead::Whole;
        }
        if (read)
            MemoryManager_Free(std::exchange(header->text, nullptr));
        FreeBuffer(&buffer);
        if (!*more || prefix >= g_InputRecordingLimit)
            return HeaderRead::Cut;
    }
}

// The data of the frames the header declares and none past them, which costs
// nothing to unpack; the bytes to play, header included. A frame count that
// no recording holds and a damaged stream are refused (reported).
bool ReadDeclaredFrames(IBuffer& packed, const char* fileName, const PlaybackHeader& header, IBuffer** loaded,
                        bool more, int32_t* playSize)
{
    const int64_t headerBytes = (*loaded)->cursor;
    const int64_t declared = headerBytes + int64_t(header.frameCount) * FrameEntryWords(header.flags) * 4;
    if (header.frameCount < 0 || declared > g_InputRecordingLimit) {
        g_pDebugConsole->Output("Input playback %s declares %d frames, which no recording holds\n", fileName,
                                header.frameCount);
        return false;
    }
    int64_t size = (*loaded)->usedSize;
    if (size < declared && more) {
        int32_t unpackedSize = 0;
        uint8_t* unpacked = packed.DecompressPrefix(&unpackedSize, declared, &more);
        if (!unpacked)
            return false;
        FreeBuffer(loaded);
        *loaded = UnpackedBuffer(unpacked, unpackedSize);
        (*loaded)->Seek(BUFFER_SEEK_START, int32_t(headerBytes));
        size = unpackedSize;
    }
    if (more || size > declared)
        g_pDebugConsole->Output("Input playback %s holds data past its %d frames, which is not played\n", fileName,
                                header.frameCount);
    *playSize = int32_t(std::min(size, declared));
    return true;
}

}  // namespace

void InputRecorder::Reset()
{
    FreeBuffer(&recordBuffer);
    FreeBuffer(&playBuffer);
    MemoryManager_Free(text);
    text = nullptr;
    frameCount = 0;
    headerPosition = 0;
    playbackSize = 0;
    flags = 0;
    frameIndex = 0;
    playing = false;
    recording = false;
    full = false;
}

void InputRecorder::StartRecording(int32_t recordFlags)
{
    if (playing) {
        g_pDebugConsole->Output("Input already playing back, can't record\n");
        return;
    }
    if (recording) {
        g_pDebugConsole->Output("Input already recording, can't record\n");
        return;
    }
    if (recordBuffer) {
        g_pDebugConsole->Output("Record buffer already set, can't record\n");
        return;
    }
    recordBuffer = new Buffer_Standard(kInitialSize, BUFFER_GROW, 1);
    recording = true;
    flags = recordFlags;
    RandomState random;
    Random_SaveState(&random);
    WriteWord(recordBuffer, BUFFER_S32, INPUT_RECORDER_VERSION);
    WriteWord(recordBuffer, BUFFER_U32, random.seed);
    WriteWord(recordBuffer, BUFFER_U32, random.index);
    for (uint32_t word : random.words)
        WriteWord(recordBuffer, BUFFER_U32, word);
    WriteWord(recordBuffer, BUFFER_S32, 0);
    headerPosition = recordBuffer->cursor;
    WriteWord(recordBuffer, BUFFER_S32, 0);
    WriteWord(recordBuffer, BUFFER_S32, flags);
    recordBuffer->WriteString(text);
    frameCount = 0;
    frameIndex = 0;
    full = false;
}

void InputRecorder::RecordFrame()
{
    if (!recording) {
        g_pDebugConsole->Output("Not recording, can't record frame\n");
        return;
    }
    if (!recordBuffer) {
        g_pDebugConsole->Output("Unable to find RecordBuffer, can't record frame\n");
        return;
    }
    FrameEntry entry;
    const int32_t words = TakeFrameEntry(flags, &entry);
    if (recordBuffer->usedSize + int64_t(words) * 4 > g_InputRecordingLimit) {
        if (!full)
            g_pDebugConsole->Output("Input recording is full at %d frames (%d bytes): later frames are not recorded\n",
                                    frameCount, recordBuffer->usedSize);
        full = true;
        return;
    }
    ++frameCount;
    ++frameIndex;
    // Little-endian words, as the buffer's s32 writes lay them out.
    recordBuffer->WriteBytes(entry.data(), 4, words);
}

void InputRecorder::SaveRecording(const char* fileName)
{
    recording = false;
    if (!recordBuffer) {
        g_pDebugConsole->Output("Unable to find RecordBuffer, can't save recording\n");
        return;
    }
    recordBuffer->Seek(BUFFER_SEEK_START, headerPosition);
    WriteWord(recordBuffer, BUFFER_S32, frameCount);
    recordBuffer->Seek(BUFFER_SEEK_END, 0);
    int32_t compressedSize = 0;
    uint8_t* compressed = recordBuffer->Compress(0, recordBuffer->usedSize, &compressedSize);
    if (!compressed) {
        g_pDebugConsole->Output("Unable to Compress buffer\n");
        return;
    }
    const bool written = LoadSave_WriteFile(fileName, compressed, compressedSize);
    MemoryManager_Free(compressed);
    if (!written) {
        // The recording stays for a save that can be written.
        LoadSave_ReportFailedSaveOf(fileName);
        return;
    }
    FreeBuffer(&recordBuffer);
}

void InputRecorder::StopPlayback()
{
    FreeBuffer(&playBuffer);
    playing = false;
}

void InputRecorder::LoadPlayback(const char* fileName)
{
    // The recording's flags, frame count and random state are in use: the
    // start that follows says why nothing plays.
    if (recording)
        return;
    int32_t size = 0;
    uint8_t* file = LoadSave_ReadBundleFile(fileName, &size);
    if (!file)
        file = LoadSave_ReadSaveFile(fileName, &size);
    if (!file) {
        g_pDebugConsole->Output("Unable to load file unable to playback input %s\n", fileName);
        return;
    }
    Buffer_Standard packed;
    packed.InitFromMemory(file, size, BUFFER_FIXED, 1, true);
    packed.usedSize = size;
    // Kept apart until its header reads whole: a file cut short leaves a running replay as it was.
    PlaybackHeader header;
    IBuffer* loaded = nullptr;
    bool more = false;
    switch (ReadPlaybackHeader(packed, &header, &loaded, &more)) {
    case HeaderRead::Refused:
        StopPlayback();
        return;
    case HeaderRead::Cut:
        g_pDebugConsole->Output("Input playback %s ends inside its header\n", fileName);
        return;
    case HeaderRead::Whole:
        break;
    }
    int32_t playSize = 0;
    if (!ReadDeclaredFrames(packed, fileName, header, &loaded, more, &playSize)) {
        MemoryManager_Free(header.text);
        FreeBuffer(&loaded);
        StopPlayback();
        return;
    }
    FreeBuffer(&playBuffer);
    playBuffer = loaded;
    playbackSize = playSize;
    Random_RestoreState(&header.random);
    frameCount = header.frameCount;
    flags = header.flags;
    MemoryManager_Free(text);
    text = header.text;
    frameIndex = 0;
    g_pDebugConsole->Output("Found input playback of %d frames \n", frameCount);
}

void InputRecorder::StartPlayback()
{
    if (playing) {
        g_pDebugConsole->Output("Input already playing back\n");
        return;
    }
    if (recording) {
        g_pDebugConsole->Output("Input already recording, can't playback\n");
        return;
    }
    // Nothing loaded, or the load failed: playing would stay on with no data.
    if (!playBuffer) {
        g_pDebugConsole->Output("Unable to find PlayBuffer, can't playback\n");
        return;
    }
    playing = true;
}

void InputRecorder::PlaybackFrame()
{
    if (recording) {
        g_pDebugConsole->Output("Recording, can't playback frame\n");
        return;
    }
    if (!playBuffer) {
        g_pDebugConsole->Output("Unable to find PlayBuffer, can't playback frame\n");
        return;
    }
    if (playBuffer->cursor >= playbackSize - kEndMargin) {
        g_pDebugConsole->Output("Ending playback as we have reached the end of the buffer %d\n", playbackSize);
        // Idle again: a later start without a new load has nothing to replay.
        StopPlayback();
        Async_PostMapEvent(DsMap_CreateFromPairs(1, "type", 0.0, "ReplayPlaybackStopped"), ASYNC_EVENT_SYSTEM);
        return;
    }
    ++frameIndex;
    PutFrameEntry(flags, playBuffer);
    // A replayed mouse is where the recording says: the real one's click place is not its.
    if (DeviceCount(flags) > 0)
        g_IOClickPlace = IOClickPlace{};
}
