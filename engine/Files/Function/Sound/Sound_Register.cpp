// The registrar of the sound family. The order is behaviour: a name looked
// up finds its first row, and compiled code calls rows by index.
#include "Files/Function/Sound/Sound_Register.h"

#include "Files/Code/Code_Function.h"
#include "Files/Function/Sound/Sound_Rows.h"

void Audio_InitBuiltins()
{
    Function_AddRows(g_SoundMciRows);
    Function_AddRows(g_SoundPositionRows);
    Function_AddRows(g_SoundSystemRows);
    Function_AddRows(g_SoundEmitterRows);
    Function_AddRows(g_SoundPlayRows);
    Function_AddRows(g_SoundFalloffRows);
    Function_AddRows(g_SoundControlRows);
    Function_AddRows(g_SoundAvailableRows);
    Function_AddRows(g_SoundPlayableRows);
    Function_AddRows(g_SoundMasterGainRows);
    Function_AddRows(g_SoundTypeRows);
    Function_AddRows(g_SoundEmitterMixRows);
    Function_AddRows(g_SoundChannelRows);
    Function_AddRows(g_SoundMusicRows);
    Function_AddRows(g_SoundGainRows);
    Function_AddRows(g_SoundListenerRows);
    Function_AddRows(g_SoundTrackRows);
    Function_AddRows(g_SoundGroupRows);
    Function_AddRows(g_SoundBufferRows);
    Function_AddRows(g_SoundListenerMaskRows);
    Function_AddRows(g_SoundStreamRows);
    Function_AddRows(g_SoundDebugRows);
}
