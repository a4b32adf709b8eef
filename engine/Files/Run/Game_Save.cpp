// game_save and game_load: the stream written at once, a load queued for the
// start of the next frame. A queued buffer is held by its handle and slot
// generation, so a buffer deleted in the meantime is never read; the load
// reads a copy of its own, so game code it runs cannot change what it reads.
#include "Files/Run/Game_Save.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "Files/Buffer/Buffer_Items.h"
#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/Buffer_Standard.h"
#include "Files/Buffer/RValueSerialise.h"
#include "Files/Camera/CameraManager.h"
#include "Files/Code/Arguments.h"
#include "Files/Code/Value/Array.h"
#include "Files/Code/Variable/Variable_Names.h"
#include "Files/Debug/Debug_Capture.h"
#include "Files/IO/Files/LoadSave.h"
#include "Files/Input/IO_DeviceState.h"
#include "Files/Room/Room_Run.h"
#include "Files/Variable/Variable_SaveGlobals.h"
#include "Lumbrix/PendingRoom.h"
#include "Platform/Console.h"

int32_t g_GameSaveMaxSize = BUFFER_MAX_SIZE;

namespace {

constexpr int32_t kFileBufferSize = 0x20000;
constexpr int kPathCapacity = 1024;

struct QueuedLoad {
    int32_t handle = -1;
    uint32_t generation = 0;
    // The buffer a game_load read its file into; -1 when no game_load is queued.
    // A script may have deleted it and taken its handle for a buffer of its own.
    int32_t handleToFree = -1;
    uint32_t generationToFree = 0;
};

QueuedLoad g_QueuedLoad;

void Queue(int32_t handle)
{
    g_QueuedLoad.handle = handle;
    g_QueuedLoad.generation = Buffer_Generation(handle);
}

void TellDebugger(const char* message)
{
    if (Debug_GameMessagesOn())
        Debug_AddMessage(kDebugMessageGame, "%s", message);
}

bool AlreadyQueued()
{
    if (g_QueuedLoad.handleToFree == -1)
        return false;
    g_pErrorConsole->Output("WARNING: Load game being ignored due to load game already queued\n");
    return true;
}

// A place in a stream, to come back to.
struct StreamMark {
    int32_t cursor = 0;
    int32_t phase = 0;
};

StreamMark Mark(const IBuffer* buffer)
{
    return {buffer->cursor, buffer->wrapPhase};
}

void Return(IBuffer* buffer, StreamMark mark)
{
    buffer->cursor = mark.cursor;
    buffer->wrapPhase = mark.phase;
}

// Where the sections after the game values start.
struct StreamSections {
    StreamMark globals, rooms, devices;
};

// Every section walked through from the start without applying it.
bool FindSections(IBuffer* buffer, StreamSections* at)
{
    Return(buffer, StreamMark{});
    int32_t roomIndex = -1;
    if (!Run_SkipState(buffer, &roomIndex))
        return false;
    at->globals = Mark(buffer);
    if (!Variable_SkipGlobals(buffer) || !CCameraManager::SkipSerialised(buffer))
        return false;
    at->rooms = Mark(buffer);
    if (!Run_SkipRooms(buffer, roomIndex))
        return false;
    at->devices = Mark(buffer);
    return IO_SkipDeviceState(buffer);
}

// The stream's globals are the running game's.
bool GlobalsFit(IBuffer* buffer, StreamMark globals)
{
    Return(buffer, globals);
    BufferItemReader in{buffer};
    const int32_t count = in.S32();
    if (count != g_VarGlobalCount) {
        g_pErrorConsole->Output("Save game format has changed\n");
        return false;
    }
    return count == 0 || g_pGlobalObject;
}

// A stream that is damaged anywhere, or that the running game cannot take,
// changes nothing. The rooms are read before anything changes; the Clean Up
// events of the rooms they replace run next, in the game as it was; then
// the sections are applied in order. A room change, restart or end that the
// Clean Up events ask for stands over the stream's pending room, as it does
// when they run while the rooms are replaced: an end whose game-end code
// has run is not undone.
bool ApplySections(IBuffer* buffer)
{
    StreamSections at;
    if (!FindSections(buffer, &at) || !GlobalsFit(buffer, at.globals))
        return false;
    LoadedRooms rooms;
    Return(buffer, at.rooms);
    if (!Run_ReadRooms(buffer, &rooms))
        return false;
    const int32_t pendingBefore = g_PendingRoom;
    Run_CleanUpRoomCopies();
    const int32_t asked = g_PendingRoom;
    Return(buffer, StreamMark{});
    const bool applied = Run_LoadState(buffer) && Variable_LoadGlobals(buffer) && g_CameraManager.Deserialise(buffer);
    if (asked != pendingBefore)
        g_PendingRoom = asked;
    Run_InstallRooms(&rooms);
    Return(buffer, at.devices);
    return IO_LoadDeviceState(buffer) && applied;
}

// A copy of the buffer that reads as it does.
std::unique_ptr<IBuffer> CopyOf(const IBuffer* buffer)
{
    std::unique_ptr<IBuffer> copy;
    if (buffer->type == BUFFER_FAST)
        copy = std::make_unique<Buffer_Fast>(buffer->size, buffer->alignment);
    else
        copy = std::make_unique<Buffer_Standard>(buffer->size, buffer->type, buffer->alignment);
    if (buffer->size > 0)
        memcpy(copy->data, buffer->data, size_t(buffer->size));
    copy->usedSize = buffer->usedSize;
    return copy;
}

// Frees the buffer a game_load read its file into, unless a script deleted
// it and took its handle for a buffer of its own.
void FreeFileBuffer(const QueuedLoad& load)
{
    if (load.handleToFree != -1 && Buffer_GetIfGeneration(load.handleToFree, load.generationToFree))
        Buffer_Free(load.handleToFree);
}

// The typed writes of the state's writers (the only writes they make) pass
// through to the buffer while the stream stays within the bytes the buffer
// may take from its position; the stream is measured whole either way. An
// item may land past that room: the caller puts the buffer back.
class SaveSink : public IBuffer {
public:
    SaveSink(IBuffer* target, int64_t room)
        : m_target(target),
          m_room(room),
          m_start(target->cursor),
          m_phase((int64_t(target->cursor) + target->wrapPhase) & (target->alignment - 1))
    { }

    int32_t Write(int32_t dataType, const RValue* value) override
    {
        const bool wraps = m_target->type == BUFFER_WRAP;
        if (m_whole && !wraps && m_target->Write(dataType, value) == BUFFER_OK) {
            // The buffer's cursor measures the stream while it is whole.
            m_needed = int64_t(m_target->cursor) - m_start;
            m_whole = m_needed <= m_room;
            return m_whole ? BUFFER_OK : BUFFER_FULL;
        }
        // A wrap buffer's cursor comes back to its start; a refused item is measured on its own.
        const int64_t a = m_target->alignment;
        m_needed = ((m_needed + m_phase + a - 1) & ~(a - 1)) - m_phase + ItemBytes(dataType, value);
        m_whole = m_whole && wraps && m_needed <= m_room && m_target->Write(dataType, value) == BUFFER_OK;
        return m_whole ? BUFFER_OK : BUFFER_FULL;
    }

    bool Whole() const { return m_whole; }
    int64_t Needed() const { return m_needed; }

private:
    static int64_t ItemBytes(int32_t dataType, const RValue* value)
    {
        if (dataType != BUFFER_STRING && dataType != BUFFER_TEXT)
            return Buffer_TypeSize(dataType);
        const char* text = Arg_GetString(value, 0);
        return text ? int64_t(strlen(text)) + (dataType == BUFFER_STRING ? 1 : 0) : 0;
    }

    IBuffer* m_target;
    int64_t m_room;
    int64_t m_start;
    int64_t m_phase;
    int64_t m_needed = 0;
    bool m_whole = true;
};

// The bytes the buffer takes from its position with the stream whole in it:
// a grow buffer up to the largest save, a wrap buffer no more than its size
// (past it the stream would write over its own start), a byte stream no
// typed value.
int64_t RoomIn(const IBuffer* buffer)
{
    switch (buffer->type) {
    case BUFFER_GROW:
        return std::max<int64_t>(int64_t(g_GameSaveMaxSize) - buffer->cursor, 0);
    case BUFFER_WRAP:
        return buffer->size;
    case BUFFER_FAST:
        return 0;
    default:
        return std::max<int64_t>(int64_t(buffer->size) - buffer->cursor, 0);
    }
}

// What a save may write over in a buffer: its bytes from the position (all
// of them in a wrap buffer) and its counters.
struct BufferBefore {
    int32_t size, cursor, usedSize, wrapPhase, from;
    std::vector<uint8_t> bytes;
};

BufferBefore Before(const IBuffer* buffer)
{
    const int32_t from = buffer->type == BUFFER_WRAP ? 0 : std::clamp(buffer->cursor, 0, buffer->size);
    return {buffer->size,      buffer->cursor, buffer->usedSize,
            buffer->wrapPhase, from,           std::vector<uint8_t>(buffer->data + from, buffer->data + buffer->size)};
}

void PutBack(IBuffer* buffer, const BufferBefore& before)
{
    if (buffer->size != before.size)
        buffer->Resize(before.size);
    if (!before.bytes.empty())
        memcpy(buffer->data + before.from, before.bytes.data(), before.bytes.size());
    buffer->cursor = before.cursor;
    buffer->usedSize = before.usedSize;
    buffer->wrapPhase = before.wrapPhase;
}

// The state through the sink; false after the warning when a value nests
// too deep to save (the stream then cut short).
bool WriteState(SaveSink* sink)
{
    if (Game_WriteState(sink))
        return true;
    g_pErrorConsole->Output("WARNING: Game save failed, a value nests deeper than %d levels\n",
                            RVALUE_SERIALISE_MAX_DEPTH);
    return false;
}

}  // namespace

bool Game_WriteState(IBuffer* buffer)
{
    Run_SaveState(buffer);
    if (!Variable_SaveGlobals(buffer))
        return false;
    g_CameraManager.Serialise(buffer);
    if (!Run_SaveRooms(buffer))
        return false;
    IO_SaveDeviceState(buffer);
    return true;
}

bool Game_SaveBuffer(int32_t bufferIndex)
{
    IBuffer* buffer = Buffer_Get(bufferIndex);
    if (!buffer)
        return false;
    const BufferBefore before = Before(buffer);
    const int64_t room = RoomIn(buffer);
    SaveSink sink(buffer, room);
    if (!WriteState(&sink)) {
        PutBack(buffer, before);
        return false;
    }
    if (!sink.Whole()) {
        PutBack(buffer, before);
        g_pErrorConsole->Output(
            "WARNING: Game save failed, the saved game needs %lld bytes, more than the %lld buffer %d takes from "
            "position %d\n",
            static_cast<long long>(sink.Needed()), static_cast<long long>(room), bufferIndex, before.cursor);
        return false;
    }
    TellDebugger("Save game");
    return true;
}

bool Game_Save(const char* fileName)
{
    if (!fileName)
        return false;
    Buffer_Standard stream(kFileBufferSize, BUFFER_GROW, 1);
    SaveSink sink(&stream, g_GameSaveMaxSize);
    if (!WriteState(&sink))
        return false;
    if (!sink.Whole()) {
        g_pErrorConsole->Output("WARNING: Game save failed, the saved game needs %lld bytes, more than the %d a save "
                                "holds\n",
                                static_cast<long long>(sink.Needed()), g_GameSaveMaxSize);
        return false;
    }
    if (LoadSave_WriteFile(fileName, stream.data, stream.cursor))
        return true;
    LoadSave_ReportFailedSaveOf(fileName);
    return false;
}

void Game_Load(const char* fileName)
{
    if (!fileName) {
        g_pErrorConsole->Output("WARNING: Game load failed, null filename passed\n");
        return;
    }
    char path[kPathCapacity];
    int32_t size = 0;
    uint8_t* bytes = nullptr;
    if (!LoadSave_ResolveExisting(path, kPathCapacity, fileName)) {
        LoadSave_ResolveReadPath(path, kPathCapacity, fileName);
    } else if (LoadSave_SaveOrBundleFileSize(fileName) > GAME_SAVE_MAX_FILE) {
        g_pErrorConsole->Output("WARNING: Game load failed, %s is larger than any saved game\n", path);
        return;
    } else {
        bytes = LoadSave_ReadWholeFile(path, &size);
    }
    if (!bytes) {
        g_pErrorConsole->Output("WARNING: Game load failed, %s not found\n", path);
        return;
    }
    const int32_t handle = Buffer_CreateFromMemory(bytes, size, true, BUFFER_GROW, 1);
    if (AlreadyQueued()) {
        Buffer_Free(handle);
        return;
    }
    if (handle < 0) {
        g_pErrorConsole->Output("WARNING: No buffer available for %d\n", handle);
        return;
    }
    Queue(handle);
    g_QueuedLoad.handleToFree = handle;
    g_QueuedLoad.generationToFree = g_QueuedLoad.generation;
    TellDebugger("Load game");
}

bool Game_LoadBuffer(int32_t bufferIndex)
{
    if (AlreadyQueued())
        return false;
    if (!Buffer_Get(bufferIndex)) {
        g_pErrorConsole->Output("WARNING: No buffer available for %d\n", bufferIndex);
        return false;
    }
    Queue(bufferIndex);
    TellDebugger("Load game");
    return true;
}

bool Game_ProcessQueuedLoad()
{
    if (g_QueuedLoad.handle < 0)
        return false;
    // Out of the queue before game code runs: a load it asks for is the next one.
    const QueuedLoad load = g_QueuedLoad;
    g_QueuedLoad = QueuedLoad{};
    IBuffer* queued = Buffer_GetIfGeneration(load.handle, load.generation);
    if (!queued) {
        FreeFileBuffer(load);
        return false;
    }
    const std::unique_ptr<IBuffer> stream = CopyOf(queued);
    FreeFileBuffer(load);
    const bool applied = ApplySections(stream.get());
    // The queued buffer's position: where the read ended, or its start when nothing was applied.
    if (IBuffer* again = Buffer_GetIfGeneration(load.handle, load.generation))
        Return(again, applied ? Mark(stream.get()) : StreamMark{});
    return applied;
}

void Game_ClearQueuedLoad()
{
    FreeFileBuffer(g_QueuedLoad);
    g_QueuedLoad = QueuedLoad{};
}
