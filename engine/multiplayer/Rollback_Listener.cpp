#include "multiplayer/Rollback_Listener.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <vector>

#include "Files/Buffer/Buffer_Standard.h"
#include "Files/Object/Instance_SpriteLists.h"
#include "Files/Run/TimeSource_State.h"
#include "Files/Sprite/Sprite.h"
#include "Files/Sprite/Sprite_Table.h"
#include "Lumbrix/FrameState.h"
#include "Platform/Console.h"
#include "Platform/MemoryManager.h"
#include "multiplayer/RollbackDiff.h"
#include "multiplayer/RollbackSerialiser.h"
#include "multiplayer/Rollback_Frame.h"
#include "multiplayer/Rollback_Input.h"
#include "multiplayer/Rollback_Restore.h"
#include "multiplayer/Rollback_State.h"

namespace {

constexpr int32_t kInitialStateSize = 128;

// The size of the last saved state: the next save starts there rather than
// growing to it step by step.
int32_t g_LastStateSize = kInitialStateSize;

// A block for the next state: the last state's size with room to spare, so
// that a state a little larger than the last one still fits.
uint8_t* NewStateBlock(int32_t* capacity)
{
    const int64_t wanted = int64_t(std::max(g_LastStateSize, kInitialStateSize)) * 17 / 16;
    *capacity = int32_t(std::min<int64_t>(wanted, BUFFER_MAX_SIZE));
    return static_cast<uint8_t*>(LX_ALLOC(uint64_t(*capacity), false));
}

// The objects of a state the session holds, by RefID: its load restores
// the plain structs among them in place where they survive. A free entry
// has no state and keeps its lists' room for the next save. Sprites are no
// part of a state: the count of sprite changes at the save tells its load
// whether the saved boxes still hold. The time sources travel beside the
// state's bytes, as its inputs travel in them.
struct SavedObjects {
    const uint8_t* state = nullptr;
    std::vector<RollbackSavedObject> objects;
    uint64_t spriteChanges = 0;
    TimeSourceImage timeSources;
};

std::vector<SavedObjects>& SavedObjectLists()
{
    static std::vector<SavedObjects> lists;
    return lists;
}

SavedObjects* FindSavedObjects(const void* state)
{
    for (SavedObjects& entry : SavedObjectLists()) {
        if (entry.state && entry.state == state)
            return &entry;
    }
    return nullptr;
}

SavedObjects* FreeSavedObjects()
{
    for (SavedObjects& entry : SavedObjectLists()) {
        if (!entry.state)
            return &entry;
    }
    return &SavedObjectLists().emplace_back();
}

}  // namespace

namespace Rollback {

// The state is written in place into the block that the session keeps: the
// buffer's size is the block's, so that writes are copies, and it grows the
// block when the state outgrows it. Bytes past the state are never read.
bool LXSessionListener::SaveGameState(uint8_t** state, int32_t* size, uint8_t** instanceList, int32_t* instanceListSize)
{
    int32_t capacity = 0;
    uint8_t* block = NewStateBlock(&capacity);
    Buffer_Standard buffer;
    buffer.InitFromMemory(block, capacity, BUFFER_GROW, 1, true);
    const auto frame = uint64_t(g_Rollback.currentFrame);
    buffer.WriteBytes(&frame, int32_t(sizeof(frame)), 1);
    const int32_t before = buffer.usedSize;
    int32_t count = 0;
    SavedObjects* saved = FreeSavedObjects();
    if (!Rollback_SaveInstances(&buffer, instanceList, instanceListSize, &count, &saved->objects))
        return false;
    if (g_Rollback.session) {
        g_Rollback.session->stats.stateBytes = buffer.usedSize - before;
        g_Rollback.session->stats.stateInstances = count;
    }
    const InputBuffer& inputs = Rollback_GetPreviousSyncedInputs();
    buffer.WriteBytes(inputs.Data(), 1, int32_t(inputs.Size()));
    RandomState random;
    Random_SaveState(&random);
    buffer.WriteBytes(&random, int32_t(sizeof(random)), 1);
    *size = buffer.usedSize;
    g_LastStateSize = buffer.usedSize;
    // Alignment 1: the data starts the block, which the session now owns.
    *state = buffer.data;
    saved->state = buffer.data;
    saved->spriteChanges = InstanceSprites_Changes();
    TimeSource_SaveImage(&saved->timeSources);
    buffer.ownsMemory = false;
    return true;
}

bool LXSessionListener::LoadGameState(const uint8_t* state, int32_t size, const uint8_t* instanceList,
                                      int32_t instanceListSize)
{
    if (!state || size < int32_t(sizeof(uint64_t)))
        return false;
    // Read in place: the reads never write to the block.
    Buffer_Standard buffer;
    buffer.InitFromMemory(const_cast<uint8_t*>(state), size, BUFFER_FIXED, 1, false);
    uint64_t frame = 0;
    buffer.ReadBytes(&frame, int32_t(sizeof(frame)), 1);
    g_Rollback.currentFrame = int64_t(frame);
    Run_SetFrameNumber(int64_t(frame));
    const SavedObjects* saved = FindSavedObjects(state);
    std::span<const RollbackSavedObject> objects;
    if (saved)
        objects = saved->objects;
    const bool spritesChanged = !saved || saved->spriteChanges != InstanceSprites_Changes();
    if (!Rollback_RestoreInstances(&buffer, instanceList, instanceListSize, objects, spritesChanged))
        return false;
    InputBuffer& inputs = Rollback_GetPreviousSyncedInputs();
    RandomState random;
    if (int64_t(size) - buffer.cursor < int64_t(inputs.Size()) + int64_t(sizeof(random)))
        return false;
    buffer.ReadBytes(inputs.Data(), 1, int32_t(inputs.Size()));
    buffer.ReadBytes(&random, int32_t(sizeof(random)), 1);
    Random_RestoreState(&random);
    if (saved)
        TimeSource_LoadImage(saved->timeSources);
    return true;
}

bool LXSessionListener::LogGameState(const char*, const uint8_t* state, int32_t size)
{
    tagIConsole* out = g_pDebugConsole;
    out->Output("--------------------------\n");
    Rollback_StateSummary(state, size);
    out->Output("\n");
    for (int32_t i = 0; i < size; ++i) {
        out->Output("%02x ", state[i]);
        if ((i + 1) % 32 == 0)
            out->Output("\n");
    }
    out->Output("\n--------------------------\n");
    return false;
}

bool LXSessionListener::CompareGameStates(const uint8_t* first, int32_t firstSize, const uint8_t* second,
                                          int32_t secondSize)
{
    RollbackDiff_Compare(first, firstSize, second, secondSize);
    return true;
}

void LXSessionListener::FreeBuffer(void* block)
{
    if (SavedObjects* saved = FindSavedObjects(block)) {
        saved->state = nullptr;
        TimeSource_ClearImage(&saved->timeSources);
    }
    MemoryManager_Free(block);
}

bool LXSessionListener::AdvanceFrame()
{
    return Rollback_AdvanceFrame();
}

bool LXSessionListener::ReadyToStart()
{
    for (const auto& [player, instance] : g_Rollback.playerObjects) {
        const auto info = g_Rollback.players.find(player);
        if (info == g_Rollback.players.end())
            return false;
        const CSprite* avatar = Sprite_Get(info->second.avatarSprite);
        if (!avatar || (avatar->width == 1 && avatar->height == 1))
            return false;
    }
    return true;
}

}  // namespace Rollback

SessionListener* Rollback_GetListener()
{
    static Rollback::LXSessionListener listener;
    return &listener;
}

void Rollback_SetPlayerStatus(int32_t player, const char* status)
{
    const auto info = g_Rollback.players.find(player);
    if (info != g_Rollback.players.end())
        info->second.status = status;
}
