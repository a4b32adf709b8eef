// The first section of a saved game: the format value, then the game-wide
// values, the room in play and the pending room change.
#include "Files/Buffer/Buffer_Items.h"
#include "Files/Room/DrawStage.h"
#include "Files/Room/Room_Run.h"
#include "Files/Run/Game_Save.h"
#include "Files/Run/Run_LoadedRoom.h"
#include "Files/Variable/Variable_GameState.h"
#include "Lumbrix/FrameState.h"
#include "Lumbrix/GameHeader.h"
#include "Lumbrix/PendingRoom.h"

namespace {

// A missing caption goes to the writer as a null text. RunState_SetCaption turns a null text back
// into an empty caption on loading.
void RunState_PutCaption(IBuffer* buffer, const RefString* caption)
{
    BufferItems_PutString(buffer, caption ? caption->text : nullptr);
}

// Takes ownership of text: the new caption is made from it before it is freed. The old caption is
// released, not deleted, as it is reference counted.
void RunState_SetCaption(RefString** caption, char* text)
{
    if (*caption)
        RefString_Release(*caption);
    *caption = new RefString(text ? text : "");
    MemoryManager_Free(text);
}

// Holds a whole section before any of it reaches the game state. The three captions are owned here
// and must be given up exactly once, through FreeCaptions or RunState_SetCaption.
struct SavedValues {
    int32_t gameId, roomIndex, pendingRoom, transitionKind, score;
    bool showScore, showScoreSet;
    char* captionScore;
    int32_t lives;
    bool showLives;
    char* captionLives;
    double health;
    bool showHealth;
    char* captionHealth;
    int32_t cursorSprite, roomFrameCounter;
    bool drawEvents;
};

void FreeCaptions(SavedValues& v)
{
    for (char* text : {v.captionScore, v.captionLives, v.captionHealth})
        MemoryManager_Free(text);
}

// Fields 1 to 18 into v, the captions as new copies; false, with nothing
// kept, when the format value is not 852 or the fields are not whole.
bool ReadSavedValues(IBuffer* buffer, SavedValues& v)
{
    BufferItemReader in{buffer};
    // The format is checked before any caption is read, so this return has nothing to free.
    if (in.S32() != GAME_STATE_FORMAT || !in.whole)
        return false;
    // Fields are known only by their position. Order and types must match Run_SaveState, or every
    // later field reads the wrong item.
    v.gameId = in.S32();
    v.roomIndex = in.S32();
    v.pendingRoom = in.S32();
    v.transitionKind = in.S32();
    v.score = in.S32();
    v.showScore = in.Flag();
    v.showScoreSet = in.Flag();
    v.captionScore = in.String();
    v.lives = in.S32();
    v.showLives = in.Flag();
    v.captionLives = in.String();
    v.health = in.F64();
    v.showHealth = in.Flag();
    v.captionHealth = in.String();
    v.cursorSprite = in.S32();
    v.roomFrameCounter = in.S32();
    v.drawEvents = in.Flag();
    // Wholeness is tested once, after all the reads, so a section cut short may already have given
    // some captions; they are freed here.
    if (!in.whole)
        FreeCaptions(v);
    return in.whole;
}

}  // namespace

// Run_LoadState only notes the saved room here and does not change rooms itself.
int32_t g_LoadedRoomIndex = -1;

// Flags go out as 32-bit integers and come back through Flag; health is the one 64-bit float.
void Run_SaveState(IBuffer* b)
{
    const GameState& s = g_GameState;
    BufferItems_PutS32(b, GAME_STATE_FORMAT);
    BufferItems_PutS32(b, int32_t(g_GameHeader.gameId));
    BufferItems_PutS32(b, Run_GetCurrentRoomIndex());
    BufferItems_PutS32(b, g_PendingRoom);
    BufferItems_PutS32(b, s.transitionKind);
    BufferItems_PutS32(b, s.score);
    BufferItems_PutS32(b, s.showScore);
    BufferItems_PutS32(b, s.showScoreSet);
    RunState_PutCaption(b, s.captionScore);
    BufferItems_PutS32(b, s.lives);
    BufferItems_PutS32(b, s.showLives);
    RunState_PutCaption(b, s.captionLives);
    BufferItems_Put(b, BUFFER_F64, s.health);
    BufferItems_PutS32(b, s.showHealth);
    RunState_PutCaption(b, s.captionHealth);
    BufferItems_PutS32(b, s.cursorSprite);
    BufferItems_PutS32(b, g_Frame.roomFrameCounter);
    BufferItems_PutS32(b, Draw_EventsEnabled);
}

// Reads the whole section, which moves the buffer past it, but changes no game state. On failure
// roomIndex is left unwritten.
bool Run_SkipState(IBuffer* buffer, int32_t* roomIndex)
{
    SavedValues v{};
    if (!ReadSavedValues(buffer, v))
        return false;
    FreeCaptions(v);
    *roomIndex = v.roomIndex;
    return true;
}

bool Run_LoadState(IBuffer* buffer)
{
    SavedValues v{};
    if (!ReadSavedValues(buffer, v))
        return false;
    GameState& s = g_GameState;
    g_GameHeader.gameId = uint32_t(v.gameId);
    g_LoadedRoomIndex = v.roomIndex;
    g_PendingRoom = v.pendingRoom;
    s.transitionKind = v.transitionKind;
    s.score = v.score;
    s.showScore = v.showScore;
    s.showScoreSet = v.showScoreSet;
    // Each caption passes to RunState_SetCaption, so FreeCaptions must not run on this path.
    RunState_SetCaption(&s.captionScore, v.captionScore);
    s.lives = v.lives;
    s.showLives = v.showLives;
    RunState_SetCaption(&s.captionLives, v.captionLives);
    s.health = v.health;
    s.showHealth = v.showHealth;
    RunState_SetCaption(&s.captionHealth, v.captionHealth);
    s.cursorSprite = v.cursorSprite;
    g_Frame.roomFrameCounter = v.roomFrameCounter;
    Draw_EventsEnabled = v.drawEvents;
    return true;
}
