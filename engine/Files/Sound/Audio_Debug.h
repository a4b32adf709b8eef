// The audio panels of the debug overlay (flags 0x10 and 0x20), drawn with the
// overlay's helpers.
#pragma once

// The playing voices and their sounds.
void AudioDebug_Draw();
// The selected sync group's voices.
void AudioDebug_DrawSyncGroup();
