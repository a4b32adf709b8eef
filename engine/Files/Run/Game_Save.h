// Saved games: the whole running state of the game in one stream (the
// game values, the globals, the cameras, the rooms with their instances and
// the virtual keys), written at once and read back at the start of the next
// frame.
#pragma once

#include <cstdint>
#include <vector>

#include "Files/Buffer/Buffer_Standard.h"

class CRoom;
class IBuffer;

// The value the stream starts with.
constexpr int32_t GAME_STATE_FORMAT = 852;
// A save is written through a buffer, so no saved game is larger than the
// largest buffer: a larger file is not read.
constexpr int32_t GAME_SAVE_MAX_FILE = BUFFER_MAX_SIZE;
// The most bytes a save writes: the largest buffer.
extern int32_t g_GameSaveMaxSize;

// Writes the stream to a file of the save area, whole or not at all; a
// file that cannot be written is reported.
bool Game_Save(const char* fileName);
// Writes the stream into the buffer at its position; false for no buffer.
// A state that cannot be saved (a value nesting deeper than a load reads, a
// stream past g_GameSaveMaxSize or past what the buffer holds from its
// position) writes no file and leaves the buffer as it was: false after a
// warning.
bool Game_SaveBuffer(int32_t bufferIndex);
// Queues the file's stream for the next frame (one file at a time); a file
// larger than any save is refused before it is read.
void Game_Load(const char* fileName);
// Queues the buffer's stream, read from its start; true when queued.
bool Game_LoadBuffer(int32_t bufferIndex);
// The frame body, before the input update: applies a queued stream, read
// from a copy of its own, once every section of it has been read through
// whole and the rooms read. True when every section was applied; a stream
// that is not whole, or that the running game cannot take, changes nothing.
bool Game_ProcessQueuedLoad();
// Forgets a queued load, freeing the buffer a file was read into.
void Game_ClearQueuedLoad();

// The stream's sections, in order; false, the stream then cut short, when a
// value nests too deep to save.
bool Game_WriteState(IBuffer* buffer);
// Fields 1 to 18: the format value and the game values.
void Run_SaveState(IBuffer* buffer);
// False, reading nothing more, when the format value is not 852; false,
// changing nothing, when the fields are not whole.
bool Run_LoadState(IBuffer* buffer);
// Reads the same fields without applying them, giving the room in play.
bool Run_SkipState(IBuffer* buffer, int32_t* roomIndex);
// The room count, the last instance and tile ids and every running room;
// false, cut short, when an instance's value nests too deep to save.
bool Run_SaveRooms(IBuffer* buffer);
// The rooms section read into new rooms that nothing in the game knows yet,
// by room index (null for an empty slot). Rooms still held are deleted
// without Clean Up events.
struct LoadedRooms {
    int32_t lastInstanceId = 0;
    int32_t lastTileId = 0;
    std::vector<CRoom*> rooms;

    LoadedRooms() = default;
    LoadedRooms(const LoadedRooms&) = delete;
    LoadedRooms& operator=(const LoadedRooms&) = delete;
    ~LoadedRooms();
};
// Reads the rooms section, changing nothing in the game; false when a room
// is not whole, or when no id is left above the ids it holds. The last
// instance id taken stands above every instance id the rooms hold.
bool Run_ReadRooms(IBuffer* buffer, LoadedRooms* loaded);
// Replaces the running rooms with the loaded ones, deleting the running
// rooms without Clean Up events (Run_CleanUpRoomCopies runs them first); the
// room at the index the game values gave becomes current.
void Run_InstallRooms(LoadedRooms* loaded);
// Walks the rooms' section to its end; false when it is not whole or does
// not hold the room in play.
bool Run_SkipRooms(IBuffer* buffer, int32_t currentIndex);
