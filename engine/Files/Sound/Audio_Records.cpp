/*
 * Deleting a sound record frees its two path strings and its AL buffer, if one still exists.
 */
#include "Files/Sound/Audio_Records.h"

#include "Files/Sound/DUVodiDO/AL.h"
#include "Platform/MemoryManager.h"

cAudio_Sound::~cAudio_Sound()
{
    MemoryManager_Free(fileName);
    MemoryManager_Free(resolvedPath);
    if (alBuffer > 0 && alIsBuffer(uint32_t(alBuffer))) {
        const uint32_t name = uint32_t(alBuffer);
        alDeleteBuffers(1, &name);
    }
}
