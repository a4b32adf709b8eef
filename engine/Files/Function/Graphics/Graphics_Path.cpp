// draw_path: a path where it lies, or moved so that it starts at (x, y).
#include "Files/Code/Arguments.h"
#include "Files/Function/Graphics/Graphics_Rows.h"
#include "Files/Path/Path.h"
#include "Files/Path/Path_Table.h"
#include "Platform/ErrorPrint.h"

namespace {

void F_DrawPath(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t index = Arg_GetInt32(args, 0);
    const bool absolute = Arg_GetBool(args, 3);
    // Where to start is read only for a moved path.
    const float x = absolute ? 0.0f : Arg_GetFloat(args, 1);
    const float y = absolute ? 0.0f : Arg_GetFloat(args, 2);
    const CPath* path = Path_Get(index);
    if (!path) {
        Error_Print("Trying to drawn non-existing path.");
        return;
    }
    path->Draw(x, y, absolute);
}

const BuiltinRow kGraphicsPathRows[] = {
    {"draw_path", F_DrawPath, 4, 0},
};

}  // namespace

const std::span<const BuiltinRow> g_GraphicsPathRows = kGraphicsPathRows;
