// The path builtins: reading, building and transforming paths. Getters give
// -1 for an unknown path; the others do nothing for one.
#include "Files/Code/Arguments.h"
#include "Files/Code/Result.h"
#include "Files/Function/Resource/Resource_Rows.h"
#include "Files/Path/Path.h"
#include "Files/Path/Path_Table.h"
#include "Platform/ErrorPrint.h"

namespace {

// Null for an index without a path; every caller tests for it before using the path.
CPath* PathArg(const RValue* args, int index = 0)
{
    return Path_Get(Arg_GetInt32(args, index));
}

// The point of an insert or change, read before the path is looked up.
struct PointArgs {
    int32_t n;
    float x;
    float y;
    float speed;
};

// Reads arguments 1 to 4 in order. Argument 0, the path, is left to the caller, which looks it up
// afterwards with PathArg.
PointArgs PointArgsAt(const RValue* args)
{
    const int32_t n = Arg_GetInt32(args, 1);
    const float x = Arg_GetFloat(args, 2);
    const float y = Arg_GetFloat(args, 3);
    return {n, x, y, Arg_GetFloat(args, 4)};
}

// A getter of the path: -1 for an unknown path.
template <typename Get>
void PathGetter(RValue& result, const RValue* args, Get get)
{
    // The fallback is written first and replaced only when a path is found. The cast to double
    // below lets a getter return an integer or a float alike.
    Result_SetReal(result, -1.0);
    if (const CPath* path = PathArg(args))
        Result_SetReal(result, double(get(*path)));
}

void F_PathExists(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // Answers from the index alone, so an unknown path gives 0 here and not the -1 of the numeric
    // getters.
    Result_SetReal(result, Path_Exists(Arg_GetInt32(args, 0)) ? 1.0 : 0.0);
}

void F_PathGetName(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetString(result, Path_GetName(Arg_GetInt32(args, 0)));
}

void F_PathGetLength(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    PathGetter(result, args, [](const CPath& p) { return p.GetLength(); });
}

// The kind comes back as the plain number that path_set_kind takes.
void F_PathGetKind(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    PathGetter(result, args, [](const CPath& p) { return p.GetKind(); });
}

void F_PathGetClosed(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const CPath* path = PathArg(args);
    // Does not go through PathGetter: an unknown path reads as 0 here, the same as a path that is
    // not closed. The null test comes first, so GetClosed is not called without a path.
    Result_SetReal(result, path && path->GetClosed() ? 1.0 : 0.0);
}

void F_PathGetPrecision(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    PathGetter(result, args, [](const CPath& p) { return p.GetPrecision(); });
}

// The count of points held by the path, or -1 for an unknown one; a path without points can thus
// be told from a missing path.
void F_PathGetNumber(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    PathGetter(result, args, [](const CPath& p) { return p.GetCount(); });
}

void F_PathGetPointX(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // Read before PathGetter looks up the path, then captured by value. No range check is made
    // here: whatever number the script gives reaches GetControlPoint.
    const int32_t n = Arg_GetInt32(args, 1);
    PathGetter(result, args, [n](const CPath& p) { return p.GetControlPoint(n).x; });
}

void F_PathGetPointY(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t n = Arg_GetInt32(args, 1);
    PathGetter(result, args, [n](const CPath& p) { return p.GetControlPoint(n).y; });
}

void F_PathGetPointSpeed(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // The speed stored with one point, where path_get_speed asks the path for the speed at a
    // position along it.
    const int32_t n = Arg_GetInt32(args, 1);
    PathGetter(result, args, [n](const CPath& p) { return p.GetControlPoint(n).speed; });
}

void F_PathGetX(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // Passed on as given, with no clamping here; GetX decides what a value beyond the ends of the
    // path means. The Y and speed getters work the same way.
    const float t = Arg_GetFloat(args, 1);
    PathGetter(result, args, [t](const CPath& p) { return p.GetX(t); });
}

void F_PathGetY(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const float t = Arg_GetFloat(args, 1);
    PathGetter(result, args, [t](const CPath& p) { return p.GetY(t); });
}

void F_PathGetSpeed(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const float t = Arg_GetFloat(args, 1);
    PathGetter(result, args, [t](const CPath& p) { return p.GetSpeed(t); });
}

void F_PathSetKind(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // The setters convert their value first and look up the path second, so the argument is read
    // even when the path turns out to be unknown. The number goes to SetKind unchecked.
    const int32_t kind = Arg_GetInt32(args, 1);
    if (CPath* path = PathArg(args))
        path->SetKind(kind);
}

void F_PathSetClosed(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const bool closed = Arg_GetBool(args, 1);
    if (CPath* path = PathArg(args))
        path->SetClosed(closed);
}

void F_PathSetPrecision(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // No limit is applied here; SetPrecision receives the script's number as it is.
    const int32_t precision = Arg_GetInt32(args, 1);
    if (CPath* path = PathArg(args))
        path->SetPrecision(precision);
}

void F_PathAdd(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    // The index of the new path, which the script needs for every later call on it.
    Result_SetReal(result, Path_Add());
}

// Makes a new path from an existing one and returns its index, where path_assign writes into a
// path that already exists.
void F_PathDuplicate(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // Set before the check, so the result is defined even if Error_Print does not return.
    Result_SetReal(result, 0.0);
    const int32_t index = Arg_GetInt32(args, 0);
    if (!Path_Exists(index)) {
        Error_Print("Trying to duplicate non-existing path.");
        return;
    }
    Result_SetReal(result, Path_Duplicate(index));
}

void F_PathAssign(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // Path_Assign does both lookups itself and reports only success or failure, so one message
    // covers a missing target and a missing source.
    if (!Path_Assign(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1)))
        Error_Print("Error assigning a path.");
}

// Adds the second path's points to the first; the source is taken as const and is not changed.
// Unlike the point builtins, this one reports an unknown path.
void F_PathAppend(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t sourceIndex = Arg_GetInt32(args, 1);
    CPath* path = PathArg(args);
    // The target is checked before the source, so when both are missing only the message about the
    // target is printed.
    if (!path) {
        Error_Print("Appending to non-existing path.");
        return;
    }
    const CPath* source = Path_Get(sourceIndex);
    if (!source) {
        Error_Print("Appending a non-existing path.");
        return;
    }
    // Equal indices pass both checks, so Append can be given the path itself as its source.
    path->Append(source);
}

void F_PathDelete(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, 0.0);
    const int32_t index = Arg_GetInt32(args, 0);
    // Tested apart from Path_Delete so that a missing path gets its message. A path that exists
    // but is refused by Path_Delete gives 0 without one.
    if (!Path_Exists(index)) {
        Error_Print("Trying to delete non-existing path.");
        return;
    }
    Result_SetReal(result, Path_Delete(index) ? 1.0 : 0.0);
}

// Takes no position among its arguments, so the coordinates start at argument 1. In
// path_insert_point and path_change_point they start at argument 2.
void F_PathAddPoint(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const float x = Arg_GetFloat(args, 1);
    const float y = Arg_GetFloat(args, 2);
    const float speed = Arg_GetFloat(args, 3);
    if (CPath* path = PathArg(args))
        path->AddPoint(x, y, speed);
}

void F_PathInsertPoint(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // Insert and change share one argument layout and one reader; they differ only in the method
    // called. The position is not checked against the point count here.
    const PointArgs point = PointArgsAt(args);
    if (CPath* path = PathArg(args))
        path->InsertPoint(point.n, point.x, point.y, point.speed);
}

void F_PathChangePoint(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const PointArgs point = PointArgsAt(args);
    if (CPath* path = PathArg(args))
        path->ChangePoint(point.n, point.x, point.y, point.speed);
}

void F_PathDeletePoint(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // Handed to DeletePoint unchecked, like the position in the insert and change builtins.
    const int32_t n = Arg_GetInt32(args, 1);
    if (CPath* path = PathArg(args))
        path->DeletePoint(n);
}

// Removes the points but keeps the path, so its index stays usable; path_delete is the call that
// gives up the path itself.
void F_PathClearPoints(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (CPath* path = PathArg(args))
        path->Clear();
}

void F_PathReverse(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (CPath* path = PathArg(args))
        path->Reverse();
}

// Like reverse and flip, this alters the stored path in place. A script that still needs the old
// shape should call path_duplicate first.
void F_PathMirror(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (CPath* path = PathArg(args))
        path->Mirror();
}

void F_PathFlip(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (CPath* path = PathArg(args))
        path->Flip();
}

void F_PathRotate(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // Passed to Rotate without conversion or wrapping, so any normalising of the angle is up to
    // the path.
    const float angle = Arg_GetFloat(args, 1);
    if (CPath* path = PathArg(args))
        path->Rotate(angle);
}

void F_PathRescale(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // The two factors are separate, so a path can be stretched along one axis: 2 and 1 double its
    // width and leave its height.
    const float xscale = Arg_GetFloat(args, 1);
    const float yscale = Arg_GetFloat(args, 2);
    if (CPath* path = PathArg(args))
        path->Scale(xscale, yscale);
}

void F_PathShift(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // Offsets and not a target position: 10 and 0 move the path by 10 along x, wherever it lies.
    const float dx = Arg_GetFloat(args, 1);
    const float dy = Arg_GetFloat(args, 2);
    if (CPath* path = PathArg(args))
        path->Shift(dx, dy);
}

// The argument counts include the path itself: path_add_point has 4 for the path and three values,
// path_insert_point 5 for the path and the four fields of PointArgs. Keep a count in step with the
// highest argument its function reads.
const BuiltinRow kResourcePathRows[] = {
    {"path_exists", F_PathExists, 1, 0},
    {"path_get_name", F_PathGetName, 1, 0},
    {"path_get_length", F_PathGetLength, 1, 0},
    {"path_get_kind", F_PathGetKind, 1, 0},
    {"path_get_closed", F_PathGetClosed, 1, 0},
    {"path_get_precision", F_PathGetPrecision, 1, 0},
    {"path_get_number", F_PathGetNumber, 1, 0},
    {"path_get_point_x", F_PathGetPointX, 2, 0},
    {"path_get_point_y", F_PathGetPointY, 2, 0},
    {"path_get_point_speed", F_PathGetPointSpeed, 2, 0},
    {"path_get_x", F_PathGetX, 2, 0},
    {"path_get_y", F_PathGetY, 2, 0},
    {"path_get_speed", F_PathGetSpeed, 2, 0},
    {"path_set_kind", F_PathSetKind, 2, 0},
    {"path_set_closed", F_PathSetClosed, 2, 0},
    {"path_set_precision", F_PathSetPrecision, 2, 0},
    {"path_add", F_PathAdd, 0, 0},
    {"path_duplicate", F_PathDuplicate, 1, 0},
    {"path_assign", F_PathAssign, 2, 0},
    {"path_append", F_PathAppend, 2, 0},
    {"path_delete", F_PathDelete, 1, 0},
    {"path_add_point", F_PathAddPoint, 4, 0},
    {"path_insert_point", F_PathInsertPoint, 5, 0},
    {"path_change_point", F_PathChangePoint, 5, 0},
    {"path_delete_point", F_PathDeletePoint, 2, 0},
    {"path_clear_points", F_PathClearPoints, 1, 0},
    {"path_reverse", F_PathReverse, 1, 0},
    {"path_mirror", F_PathMirror, 1, 0},
    {"path_flip", F_PathFlip, 1, 0},
    {"path_rotate", F_PathRotate, 2, 0},
    {"path_rescale", F_PathRescale, 3, 0},
    {"path_shift", F_PathShift, 3, 0},
};

}  // namespace

// The span only points at the table and copies nothing; the table has static storage, so the view
// stays valid for the whole run.
const std::span<const BuiltinRow> g_ResourcePathRows = kResourcePathRows;
