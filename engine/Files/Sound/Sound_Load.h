// The audio system's part in loading the game data: SOND, AUDO and AGRP's
// readers, its start and the audio groups. Nothing is read until audio is
// built: the chunks are read past and the audio stays off.
#pragma once

#include <cstdint>

bool Audio_Load(uint8_t* chunk, uint32_t size, uint8_t* data);
bool Audio_WAVs(uint8_t* chunk, uint32_t size, uint8_t* data, int32_t group);
bool AudioGroup_Load(uint8_t* chunk, uint32_t size, uint8_t* data);
void Audio_Init();
bool Audio_IsOn();
void AudioGroup_Prepare();
