#include "Files/Shader/Shader_Load.h"

bool Shader_LoadChunk(uint8_t*, uint32_t, uint8_t*)
{
    return true;
}
