// The effects' time factor: the game's speed against the measured frame rate.
#include "Files/Particle/Effect.h"
#include "Files/Room/Room.h"
#include "Lumbrix/FrameState.h"
#include "Lumbrix/GameHeader.h"
#include "Lumbrix/GameSpeed.h"

float Effect_TimeFactor()
{
    int32_t speed = 0;
    if (g_GameVersion2)
        speed = GameSpeed_GetWholeFPS();
    else if (Room_Current)
        speed = Room_Current->speed;
    else
        return 1.0f;
    const int32_t measured = g_Frame.fps;
    if (speed <= 30 || measured <= 30)
        return 1.0f;
    if (float(speed) / float(measured) < 1.2f)
        return 30.0f / float(speed);
    return 30.0f / float(measured);
}
