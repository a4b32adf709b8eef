// The audio system's part in loading the game data; filled by the audio issue.
#pragma once

#include <cstdint>

bool Audio_Load(uint8_t* chunk, uint32_t size, uint8_t* data);
bool Audio_WAVs(uint8_t* chunk, uint32_t size, uint8_t* data, int32_t group);
bool AudioGroup_Load(uint8_t* chunk, uint32_t size, uint8_t* data);
void Audio_Init();
bool Audio_IsOn();
void AudioGroup_Prepare();
