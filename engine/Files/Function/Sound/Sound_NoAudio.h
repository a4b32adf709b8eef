// The switch every sound binding file checks first.
#pragma once

#include "Lumbrix/CommandLine.h"

// True (the builtin returns at once) while "-noaudio" is given.
inline bool SoundBuiltin_NoAudio()
{
    return g_CommandLine.noAudio;
}
