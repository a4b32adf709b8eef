// The registrar of the game-control family. Rows keep the family's order;
// movement, planning, collision, instance and activation rows join at their
// places, and game_load, game_save and their buffer forms with game saving.
#include "Files/Function/Function_Game.h"

#include "Files/Code/Code_Function.h"
#include "Files/Function/Function_GameBuiltins.h"

namespace {

// Registers the game-control builtins by walking one table and passing each row to Function_Add,
// so adding a builtin takes only a new row. Script name, handler and argument count stand side by
// side there. Rows with kAny pass -1 in place of a fixed count.
constexpr int32_t kAny = -1;

struct GameFunction {
    const char* name;
    BuiltinFunction function;
    // The number of arguments given to Function_Add for this name; it has to agree with what the
    // handler reads from its argument list.
    int32_t argc;
};

const GameFunction kGameFunctions[] = {
    {"place_snapped", F_PlaceSnapped, 2},
    {"move_snap", F_MoveSnap, 2},
    {"move_towards_point", F_MoveTowardsPoint, 3},
    {"move_wrap", F_MoveWrap, 3},
    {"motion_set", F_MotionSet, 2},
    {"motion_add", F_MotionAdd, 2},
    {"path_start", F_PathStart, 4},
    {"path_end", F_PathEnd, 0},
    {"instance_find", F_InstanceFind, 2},
    {"instance_exists", F_InstanceExists, 1},
    {"instance_create_depth", F_InstanceCreateDepth, 4},
    {"instance_create_layer", F_InstanceCreateLayer, 4},
    {"instance_copy", F_InstanceCopy, 1},
    {"instance_change", F_InstanceChange, 2},
    {"instance_destroy", F_InstanceDestroy, kAny},
    {"instance_id_get", F_InstanceIdGet, 1},
    {"room_goto", F_RoomGoto, 1},
    {"room_goto_previous", F_RoomGotoPrevious, 0},
    {"room_goto_next", F_RoomGotoNext, 0},
    {"room_previous", F_RoomPrevious, 1},
    {"room_next", F_RoomNext, 1},
    {"room_restart", F_RoomRestart, 0},
    {"game_end", F_GameEnd, kAny},
    {"game_restart", F_GameRestart, 0},
    {"transition_define", F_TransitionDefine, 2},
    {"transition_exists", F_TransitionExists, 1},
    {"sleep", F_Sleep, 1},
    {"scheduler_resolution_set", F_SchedulerResolutionSet, 1},
    {"scheduler_resolution_get", F_SchedulerResolutionGet, 0},
};

}  // namespace

// Registers in table order, so moving a row changes the order in which Function_Add sees the
// names. The last argument is false for every row.
void InitGameFunctions()
{
    for (const GameFunction& row : kGameFunctions)
        Function_Add(row.name, row.function, row.argc, false);
}
