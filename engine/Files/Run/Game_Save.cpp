// game_save and game_load: the stream written at once, a load queued for the
// start of the next frame. A queued buffer is held by its handle and slot
// generation, so a buffer deleted in the meantime is never read.
#include "Files/Run/Game_Save.h"

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/Buffer_Standard.h"
#include "Files/Buffer/RValueSerialise.h"
#include "Files/Camera/CameraManager.h"
#include "Files/Debug/Debug_Capture.h"
#include "Files/IO/Files/LoadSave.h"
#include "Files/Input/IO_DeviceState.h"
#include "Files/Variable/Variable_SaveGlobals.h"
#include "Platform/Console.h"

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

// Every section read through from the start without applying it; the
// cursor is back at the start after.
bool StreamWhole(IBuffer* buffer)
{
    const int32_t phase = buffer->wrapPhase;
    int32_t roomIndex = -1;
    const bool whole = Run_SkipState(buffer, &roomIndex) && Variable_SkipGlobals(buffer) &&
        CCameraManager::SkipSerialised(buffer) && Run_SkipRooms(buffer, roomIndex) && IO_SkipDeviceState(buffer);
    buffer->cursor = 0;
    buffer->wrapPhase = phase;
    return whole;
}

// A stream that is damaged anywhere changes nothing. One that is whole is
// applied section by section; a section the running game cannot take (a
// changed global count) stops it there.
bool ApplySections(IBuffer* buffer)
{
    if (!StreamWhole(buffer))
        return false;
    return Run_LoadState(buffer) && Variable_LoadGlobals(buffer) && g_CameraManager.Deserialise(buffer) &&
        Run_LoadRooms(buffer) && IO_LoadDeviceState(buffer);
}

// The stream into the buffer at its cursor; on failure the cursor goes back
// where it was, after the warning.
bool WriteWholeState(IBuffer* buffer)
{
    const int32_t cursor = buffer->cursor;
    const int32_t phase = buffer->wrapPhase;
    if (Game_WriteState(buffer))
        return true;
    buffer->cursor = cursor;
    buffer->wrapPhase = phase;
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
    if (!buffer || !WriteWholeState(buffer))
        return false;
    TellDebugger("Save game");
    return true;
}

bool Game_Save(const char* fileName)
{
    if (!fileName)
        return false;
    const int32_t handle = Buffer_Create(kFileBufferSize, BUFFER_GROW, 1);
    IBuffer* buffer = Buffer_Get(handle);
    if (!buffer)
        return false;
    const bool written = WriteWholeState(buffer) && LoadSave_WriteFile(fileName, buffer->data, buffer->cursor);
    Buffer_Free(handle);
    return written;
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
    IBuffer* buffer = Buffer_GetIfGeneration(g_QueuedLoad.handle, g_QueuedLoad.generation);
    g_QueuedLoad.handle = -1;
    bool applied = false;
    if (buffer) {
        if (buffer->cursor != 0)
            buffer->Seek(BUFFER_SEEK_START, 0);
        applied = ApplySections(buffer);
    }
    Game_ClearQueuedLoad();
    return applied;
}

void Game_ClearQueuedLoad()
{
    if (g_QueuedLoad.handleToFree != -1 &&
        Buffer_GetIfGeneration(g_QueuedLoad.handleToFree, g_QueuedLoad.generationToFree))
        Buffer_Free(g_QueuedLoad.handleToFree);
    g_QueuedLoad = QueuedLoad{};
}
