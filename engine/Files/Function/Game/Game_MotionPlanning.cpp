// The motion planning builtins of self: straight-line and potential-field
// steps and paths, and the cell grids with their path search. The plain
// forms block on all instances (solid ones unless checkall), the object
// forms on every instance of the object.
#include "Files/Code/Arguments.h"
#include "Files/Code/Result.h"
#include "Files/Function/Game/Game_Rows.h"
#include "Files/Object/Instance.h"
#include "Files/Object/InstanceTarget.h"
#include "Files/Path/MotionPlanning.h"
#include "Files/Path/MotionPlanning_Grid.h"
#include "Files/Path/Path_Table.h"
#include "Platform/ErrorPrint.h"

namespace {

// The path a planner fills, looked up once every argument is read; reported and null when it does not exist.
CPath* MpPlannedPath(int32_t path)
{
    // Path_Get is reached only with an index that exists. Callers treat null as a reason to stop,
    // since the error has already been reported here.
    if (!Path_Exists(path)) {
        Error_Print("Trying to assign to a non-existing path.");
        return nullptr;
    }
    return Path_Get(path);
}

void MpResultFlag(RValue& result, bool value)
{
    // Scripts get the outcome as a real 1 or 0, not as a bool value.
    Result_SetReal(result, value ? 1.0 : 0.0);
}

// A step of self towards the goal: the plain form blocks on all instances
// (solid ones unless checkall), the object form on the object's instances.
void MpStep(RValue& result, VXObjectBase* self, const RValue* args,
            bool (*step)(CInstance*, float, float, float, int32_t, bool), bool objectForm)
{
    // Set first, so a self that is no instance answers 0 without the planner being called.
    MpResultFlag(result, false);
    // Argument 3 changes meaning with the form. In the plain form it is checkall and the target is
    // all; in the object form it is the object and checkall is always true. The || stops at
    // objectForm, so an object is never read as a bool. For (100, 50, 4, true), the plain form
    // steps towards (100, 50) at speed 4 and blocks on all instances, solid or not.
    if (CInstance* instance = Instance_FromObject(self))
        MpResultFlag(result,
                     step(instance, Arg_GetFloat(args, 0), Arg_GetFloat(args, 1), Arg_GetFloat(args, 2),
                          objectForm ? Arg_GetInt32(args, 3) : TARGET_ALL, objectForm || Arg_GetBool(args, 3)));
}

void F_MpLinearStep(RValue& result, VXObjectBase* self, VXObjectBase*, int, RValue* args)
{
    MpStep(result, self, args, MP_LinearStep, false);
}

void F_MpLinearStepObject(RValue& result, VXObjectBase* self, VXObjectBase*, int, RValue* args)
{
    MpStep(result, self, args, MP_LinearStep, true);
}

// The goal and speed of a planned path, from argument 1 on.
struct MpGoal {
    float x;
    float y;
    float speed;
};

// Argument 0 is the path, so the goal starts at 1 and the speed is argument 3. The four path
// builtins share this layout and differ only from argument 4 on.
MpGoal MpGoalArgs(const RValue* args)
{
    const float x = Arg_GetFloat(args, 1);
    const float y = Arg_GetFloat(args, 2);
    return {x, y, Arg_GetFloat(args, 3)};
}

// Shared by both linear path forms. The path is checked before self: without a path the function
// stops and writes no result, while a self that is no instance answers 0.
void MpLinearPath(RValue& result, VXObjectBase* self, int32_t index, const MpGoal& goal, int32_t object, bool checkAll)
{
    CPath* path = MpPlannedPath(index);
    if (!path)
        return;
    MpResultFlag(result, false);
    if (CInstance* instance = Instance_FromObject(self))
        MpResultFlag(result, MP_LinearPath(instance, path, goal.x, goal.y, goal.speed, object, checkAll));
}

void F_MpLinearPath(RValue& result, VXObjectBase* self, VXObjectBase*, int, RValue* args)
{
    const int32_t path = Arg_GetInt32(args, 0);
    const MpGoal goal = MpGoalArgs(args);
    // checkall is converted while this call is being set up, so every argument has been read
    // before the helper looks up the path.
    MpLinearPath(result, self, path, goal, TARGET_ALL, Arg_GetBool(args, 4));
}

void F_MpLinearPathObject(RValue& result, VXObjectBase* self, VXObjectBase*, int, RValue* args)
{
    const int32_t path = Arg_GetInt32(args, 0);
    const MpGoal goal = MpGoalArgs(args);
    // In the object form argument 4 is the object to avoid, and checkall is fixed to true so that
    // its instances block whether solid or not.
    MpLinearPath(result, self, path, goal, Arg_GetInt32(args, 4), true);
}

void F_MpPotentialSettings(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // No instance is passed, and the potential step and path calls carry no settings of their own,
    // so these values are not tied to the self that sets them.
    MP_PotentialSettings(Arg_GetFloat(args, 0), Arg_GetFloat(args, 1), Arg_GetFloat(args, 2), Arg_GetBool(args, 3));
}

void F_MpPotentialStep(RValue& result, VXObjectBase* self, VXObjectBase*, int, RValue* args)
{
    // MP_PotentialStep has the same signature as MP_LinearStep, which lets both kinds of step
    // share MpStep and its reading of the arguments.
    MpStep(result, self, args, MP_PotentialStep, false);
}

void F_MpPotentialStepObject(RValue& result, VXObjectBase* self, VXObjectBase*, int, RValue* args)
{
    MpStep(result, self, args, MP_PotentialStep, true);
}

// Follows MpLinearPath step for step, with the extra factor handed to the planner. A change to how
// a missing path or self is treated belongs in both.
void MpPotentialPath(RValue& result, VXObjectBase* self, int32_t index, const MpGoal& goal, float factor,
                     int32_t object, bool checkAll)
{
    CPath* path = MpPlannedPath(index);
    if (!path)
        return;
    MpResultFlag(result, false);
    if (CInstance* instance = Instance_FromObject(self))
        MpResultFlag(result, MP_PotentialPath(instance, path, goal.x, goal.y, goal.speed, factor, object, checkAll));
}

void F_MpPotentialPath(RValue& result, VXObjectBase* self, VXObjectBase*, int, RValue* args)
{
    const int32_t path = Arg_GetInt32(args, 0);
    const MpGoal goal = MpGoalArgs(args);
    const float factor = Arg_GetFloat(args, 4);
    // The factor takes argument 4, which moves checkall to 5; in the linear form checkall is
    // argument 4.
    MpPotentialPath(result, self, path, goal, factor, TARGET_ALL, Arg_GetBool(args, 5));
}

void F_MpPotentialPathObject(RValue& result, VXObjectBase* self, VXObjectBase*, int, RValue* args)
{
    const int32_t path = Arg_GetInt32(args, 0);
    const MpGoal goal = MpGoalArgs(args);
    const float factor = Arg_GetFloat(args, 4);
    MpPotentialPath(result, self, path, goal, factor, Arg_GetInt32(args, 5), true);
}

void F_MpGridCreate(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // The first two arguments are converted with Arg_GetInt32 and the other four with
    // Arg_GetIndex; keep the split when changing the call.
    Result_SetReal(result,
                   MP_GridCreate(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1), Arg_GetIndex(args, 2),
                                 Arg_GetIndex(args, 3), Arg_GetIndex(args, 4), Arg_GetIndex(args, 5)));
}

void F_MpGridDestroy(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    MP_GridDestroy(Arg_GetInt32(args, 0));
}

void F_MpGridClearAll(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    MP_GridClearAll(Arg_GetInt32(args, 0));
}

void F_MpGridClearCell(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    MP_GridClearCell(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1), Arg_GetInt32(args, 2));
}

void F_MpGridClearRectangle(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // Argument 0 is the grid and the other four are passed on in script order; nothing is sorted
    // or clamped here.
    MP_GridClearRectangle(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1), Arg_GetInt32(args, 2), Arg_GetInt32(args, 3),
                          Arg_GetInt32(args, 4));
}

void F_MpGridAddCell(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    MP_GridAddCell(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1), Arg_GetInt32(args, 2));
}

void F_MpGridGetCell(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // The cell's value is handed on as a number and not reduced to 1 or 0.
    Result_SetReal(result, MP_GridGetCell(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1), Arg_GetInt32(args, 2)));
}

void F_MpGridAddRectangle(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    MP_GridAddRectangle(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1), Arg_GetInt32(args, 2), Arg_GetInt32(args, 3),
                        Arg_GetInt32(args, 4));
}

void F_MpGridAddInstances(RValue&, VXObjectBase* self, VXObjectBase* other, int, RValue* args)
{
    const int32_t grid = Arg_GetInt32(args, 0);
    const int32_t target = Arg_GetInt32(args, 1);
    const bool precise = Arg_GetBool(args, 2);
    // There is no count up front: n rises until no match is left. With three matches, n = 0, 1 and
    // 2 are added and n = 3 ends the loop. The set of matches must not change meanwhile: if one
    // already added dropped out, the later ones would move down and one would be skipped.
    for (int32_t n = 0;; ++n) {
        CInstance* instance = Instance_NthOfTarget(self, other, target, n);
        // The only way out of the loop. A target without instances ends at n = 0 and leaves the
        // grid as it was.
        if (!instance)
            return;
        MP_GridAddInstance(grid, instance, precise);
    }
}

void F_MpGridPath(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t grid = Arg_GetInt32(args, 0);
    const int32_t index = Arg_GetInt32(args, 1);
    const int32_t xstart = Arg_GetInt32(args, 2);
    const int32_t ystart = Arg_GetInt32(args, 3);
    const int32_t xgoal = Arg_GetInt32(args, 4);
    const int32_t ygoal = Arg_GetInt32(args, 5);
    const bool diagonal = Arg_GetBool(args, 6);
    // Looked up after all seven arguments are read, as in the other planners. The search runs on
    // the grid alone, so self is not needed here.
    CPath* path = MpPlannedPath(index);
    if (!path)
        return;
    // The grid is passed on as an index, unlike the path, which has already been turned into a
    // pointer.
    MpResultFlag(result, MP_GridPathByIndex(grid, path, xstart, ystart, xgoal, ygoal, diagonal));
}

void F_MpGridDraw(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    MP_GridDraw(Arg_GetInt32(args, 0));
}

// Registered with one argument; the ds_grid is read when given.
void F_MpGridToDsGrid(RValue&, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    // args[1] exists only when argc is above 1; without it -1 is passed in place of a ds_grid
    // index.
    MP_GridToDsGrid(Arg_GetInt32(args, 0), argc > 1 ? Arg_GetInt32(args, 1) : -1);
}

// A plain form and its object form have the same count, because the last argument only changes
// from checkall to the object. mp_grid_path reads indexes 0 to 6 and so declares 7.
// mp_grid_to_ds_grid declares 1 and tests argc for the second.
const BuiltinRow kGameMotionPlanningRows[] = {
    {"mp_linear_step", F_MpLinearStep, 4, 0},
    {"mp_linear_path", F_MpLinearPath, 5, 0},
    {"mp_linear_step_object", F_MpLinearStepObject, 4, 0},
    {"mp_linear_path_object", F_MpLinearPathObject, 5, 0},
    {"mp_potential_settings", F_MpPotentialSettings, 4, 0},
    {"mp_potential_step", F_MpPotentialStep, 4, 0},
    {"mp_potential_path", F_MpPotentialPath, 6, 0},
    {"mp_potential_step_object", F_MpPotentialStepObject, 4, 0},
    {"mp_potential_path_object", F_MpPotentialPathObject, 6, 0},
    {"mp_grid_create", F_MpGridCreate, 6, 0},
    {"mp_grid_destroy", F_MpGridDestroy, 1, 0},
    {"mp_grid_clear_all", F_MpGridClearAll, 1, 0},
    {"mp_grid_clear_cell", F_MpGridClearCell, 3, 0},
    {"mp_grid_clear_rectangle", F_MpGridClearRectangle, 5, 0},
    {"mp_grid_add_cell", F_MpGridAddCell, 3, 0},
    {"mp_grid_get_cell", F_MpGridGetCell, 3, 0},
    {"mp_grid_add_rectangle", F_MpGridAddRectangle, 5, 0},
    {"mp_grid_add_instances", F_MpGridAddInstances, 3, 0},
    {"mp_grid_path", F_MpGridPath, 7, 0},
    {"mp_grid_draw", F_MpGridDraw, 1, 0},
    {"mp_grid_to_ds_grid", F_MpGridToDsGrid, 1, 0},
};

}  // namespace

// A view of the table above, not a copy; a builtin that has no row there cannot be found through
// it.
const std::span<const BuiltinRow> g_GameMotionPlanningRows = kGameMotionPlanningRows;
