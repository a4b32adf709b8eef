/*
 * Keeps the one listener record and hands it to OpenAL. The position, velocity and orientation
 * setters write the record and mark it dirty; nothing of these reaches AL until
 * Audio_ApplyListener sends the three and clears the mark. Master gain takes a shorter way: it is
 * checked, stored and sent to AL in one call. The getters read the record, not AL, and the setters
 * have no effect before Audio_CreateListener or while sound is off.
 */
#include "Files/Sound/Audio_Listener.h"

#include <algorithm>
#include <cmath>

#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/Audio_Tick.h"
#include "Files/Sound/DUVodiDO/AL.h"
#include "Files/Sound/DUVodiDO/ALC.h"
#include "Files/Support/DS/Support_DSMap.h"
#include "Platform/ErrorPrint.h"

namespace {

AudioListener* g_Listener = nullptr;

// Null both when there is no listener and when sound is off, so callers test one pointer for the
// two cases.
AudioListener* Listener_Live()
{
    return Audio_IsOn() ? g_Listener : nullptr;
}

void Listener_Check(const char* format)
{
    // Reading the error also clears it, so a message belongs to the AL call just before it. The
    // format must take exactly one int.
    const uint32_t code = alGetError();
    if (code != AL_NO_ERROR)
        Console_Printf(format, int(code));
}

}  // namespace

AudioListener* Audio_GetListener()
{
    return g_Listener;
}

void Audio_CreateListener()
{
    delete g_Listener;
    g_Listener = new AudioListener();
}

void Audio_FreeListener()
{
    delete g_Listener;
    g_Listener = nullptr;
}

void Audio_ApplyListener()
{
    // AL calls need a current context. The dirty flag is not tested here: a call sends the values
    // whether or not they changed.
    if (!g_Listener || !alcGetCurrentContext())
        return;
    const float* p = g_Listener->position;
    const float* v = g_Listener->velocity;
    alListener3f(AL_POSITION, p[0], p[1], p[2]);
    Listener_Check("Error setting listener position %d\n");
    alListener3f(AL_VELOCITY, v[0], v[1], v[2]);
    Listener_Check("Error setting listener velocity %d\n");
    alListenerfv(AL_ORIENTATION, g_Listener->orientation);
    Listener_Check("Error setting listener orientation %d\n");
    g_Listener->dirty = false;
}

void Audio_ListenerSetPosition(float x, float y, float z)
{
    if (AudioListener* listener = Listener_Live()) {
        listener->position[0] = x;
        listener->position[1] = y;
        listener->position[2] = z;
        listener->dirty = true;
    }
}

void Audio_ListenerSetVelocity(float vx, float vy, float vz)
{
    if (AudioListener* listener = Listener_Live()) {
        listener->velocity[0] = vx;
        listener->velocity[1] = vy;
        listener->velocity[2] = vz;
        listener->dirty = true;
    }
}

void Audio_ListenerSetOrientation(const float orientation[6])
{
    if (AudioListener* listener = Listener_Live()) {
        std::copy(orientation, orientation + 6, listener->orientation);
        listener->dirty = true;
    }
}

void Audio_SetMasterGain(float gain)
{
    AudioListener* listener = Listener_Live();
    if (!listener)
        return;
    // An infinite gain (1 / distance at distance 0, or a number past a
    // float's range) would make every mixed sample not a number.
    if (!std::isfinite(gain)) {
        Console_Printf("audio_master_gain: gain %g is not a finite number, the gain stays %g\n", double(gain),
                       double(listener->gain));
        return;
    }
    // A gain of -0.5 is stored as 0, and Audio_GetMasterGain then returns 0 as well.
    listener->gain = std::max(gain, 0.0f);
    alListenerf(AL_GAIN, listener->gain);
}

float Audio_GetMasterGain()
{
    const AudioListener* listener = Listener_Live();
    return listener ? listener->gain : 0.0f;
}

int32_t Audio_ListenerGetData()
{
    const AudioListener* l = Listener_Live();
    if (!l)
        return -1;
    const int32_t map = DsMap_CreateFromPairs(0);
    const char* keys[12] = {"x",        "y",        "z",        "vx",   "vy",   "vz",
                            "lookat_x", "lookat_y", "lookat_z", "up_x", "up_y", "up_z"};
    // Paired with keys by index: keys[9], up_x, takes orientation[3], the first number of the up
    // vector. Change the two arrays together.
    const float values[12] = {l->position[0],    l->position[1],    l->position[2],    l->velocity[0],
                              l->velocity[1],    l->velocity[2],    l->orientation[0], l->orientation[1],
                              l->orientation[2], l->orientation[3], l->orientation[4], l->orientation[5]};
    for (int i = 0; i < 12; ++i)
        DsMap_AddDouble(map, keys[i], values[i]);
    return map;
}

int32_t Audio_ListenerGetInfo()
{
    if (!Listener_Live())
        return -1;
    const int32_t map = DsMap_CreateFromPairs(0);
    DsMap_AddString(map, "name", "default");
    DsMap_AddDouble(map, "mask", 1.0);
    DsMap_AddDouble(map, "index", 0.0);
    return map;
}
