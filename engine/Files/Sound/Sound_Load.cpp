#include "Files/Sound/Sound_Load.h"

bool Audio_Load(uint8_t*, uint32_t, uint8_t*)
{
    return true;
}

bool Audio_WAVs(uint8_t*, uint32_t, uint8_t*, int32_t)
{
    return true;
}

bool AudioGroup_Load(uint8_t*, uint32_t, uint8_t*)
{
    return true;
}

void Audio_Init() { }

bool Audio_IsOn()
{
    return false;
}

void AudioGroup_Prepare() { }
