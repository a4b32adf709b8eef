// game_set_speed and game_get_speed: frames per second or microseconds per frame.
#include "Files/Code/Arguments.h"
#include "Files/Code/Result.h"
#include "Files/Function/Misc/Misc_Rows.h"
#include "Lumbrix/GameSpeed.h"
#include "Platform/ErrorPrint.h"

namespace {

// This value is the one unit that both functions test for by name; game_get_speed treats any other
// type as microseconds per frame.
constexpr int32_t kSpeedFramesPerSecond = 0;
constexpr int32_t kSpeedMicroseconds = 1;

// Each accepted call ends in GameSpeed_SetFPS, so the stored speed is in frames per second
// whatever unit came in.
void F_GameSetSpeed(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const double value = Arg_GetReal(args, 0);
    const int32_t type = Arg_GetInt32(args, 1);
    if (value < 0.0) {
        Error_Print("game_set_speed() - game time can't run backwards");
        return;
    }
    // Zero is handled before the unit is looked at, because 1000000.0 / value below would divide
    // by it; in either unit it sets 0 frames per second.
    if (value == 0.0) {
        GameSpeed_SetFPS(0.0);
        return;
    }
    // In microseconds, 20000 becomes 1000000 / 20000 = 50 frames per second.
    if (type == kSpeedFramesPerSecond)
        GameSpeed_SetFPS(value);
    else if (type == kSpeedMicroseconds)
        GameSpeed_SetFPS(1000000.0 / value);
    else
        GameSpeed_SetFPS(g_GameSpeed.fps.load(std::memory_order_relaxed));  // the speed stays, its timer restarts
}

void F_GameGetSpeed(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t type = Arg_GetInt32(args, 0);
    const double fps = g_GameSpeed.fps.load();
    // A speed that is not above zero reads as 0 in both units, which also keeps the division below
    // from having a zero divisor. At 50 frames per second the microsecond form gives 20000.
    if (!(fps > 0.0)) {
        Result_SetReal(result, 0.0);
        return;
    }
    Result_SetReal(result, type == kSpeedFramesPerSecond ? GameSpeed_GetFPS() : 1000000.0 / fps);
}

const BuiltinRow kMiscGameSpeedRows[] = {
    {"game_set_speed", F_GameSetSpeed, 2, 0},
    {"game_get_speed", F_GameGetSpeed, 2, 0},
};

}  // namespace

const std::span<const BuiltinRow> g_MiscGameSpeedRows = kMiscGameSpeedRows;
