// The audio system's part in loading and running the game: the SOND, AUDO
// and AGRP readers, start-up, preparation and shutdown.
#pragma once

#include <cstdint>

bool Audio_Load(uint8_t* chunk, uint32_t size, uint8_t* data);
// AUDO of the game data file (group 0) or of a group file: offsets count
// from data.
bool Audio_WAVs(uint8_t* chunk, uint32_t size, uint8_t* data, int32_t group);
// The same with the size of the file that data starts; entries outside it
// give no data.
void Audio_WAVsInFile(const uint8_t* chunk, uint32_t size, uint8_t* data, uint64_t fileSize, int32_t group);
bool AudioGroup_Load(uint8_t* chunk, uint32_t size, uint8_t* data);
// Opens the output device on a thread of its own (unless "-noaudio" was
// given); Audio_Init takes it, and messages its outcome, as it would its own.
void Audio_PrepareDevice();
void Audio_Init();
void Audio_Prepare();
// Stops every audio thread and the device, then frees the sounds.
void Audio_Shutdown();
// Loads the data of every sound of a group that has been read.
void Audio_LoadGroupSounds(int32_t group);
// The source pool of count sources, and the Ogg manager's channels on it,
// in place of the old pool; false (reported, the old pool kept) when the
// sources cannot be made.
bool Audio_CreateSources(int32_t count);
