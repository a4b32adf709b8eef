// Rooms added and copied at run time, and instances put into a stored room.
#include "Files/Camera/CameraManager.h"
#include "Files/Code/Arguments.h"
#include "Files/Code/Result.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Files/Function/Resource/Resource_Rows.h"
#include "Files/Room/Room.h"
#include "Files/Room/Room_Table.h"
#include "Platform/ErrorPrint.h"

namespace {

// Bits 51 to 62. An id of zero or more fits in the low 31 bits, so the tag and the id do not
// overlap.
constexpr uint64_t kRoomInstanceRefTag = 0x7FF8000000000000ull;

void F_RoomAdd(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    Result_SetReal(result, Room_Add());
}

// The copy's view cameras are not the running room's: they outlive the room's end.
void F_RoomDuplicate(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t index = Room_Duplicate(Arg_GetInt32(args, 0));
    Result_SetReal(result, index);
    // Finds nothing when the duplication gave no valid index; the script already has that index as
    // its result.
    const CRoom* copy = Room_Get(index);
    if (!copy)
        return;
    for (const RoomView& view : copy->views) {
        // -1 marks a view without a camera and is not looked up. An id whose camera no longer
        // exists gives null and is skipped as well.
        if (CCamera* camera = view.camera != -1 ? g_CameraManager.GetCamera(view.camera) : nullptr)
            camera->roomOwned = false;
    }
}

void F_RoomAssign(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // Copies one room over another that already exists. A false result covers either index being
    // wrong, with one message for both.
    if (!Room_Assign(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1)))
        Error_Print("Error assigning a room.");
}

// A reference whose payload is the id sign-extended: -1 (no room) sets every bit.
void F_RoomInstanceAdd(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t index = Arg_GetInt32(args, 0);
    // Both coordinates are read as reals and then converted to whole numbers, since the definition
    // is stored at integer positions.
    const int32_t x = Real_ToInt32(Arg_GetFloat(args, 1));
    const int32_t y = Real_ToInt32(Arg_GetFloat(args, 2));
    const int32_t object = Arg_GetInt32(args, 3);
    CRoom* room = Room_Get(index);
    // The instance is only defined in the stored room. An unknown room gives -1, which is still
    // returned as a reference and not as a number.
    const int32_t id = room ? room->AddInstanceDefinition(x, y, object) : -1;
    // Must come before the fields are overwritten: it needs the old kind and payload to release
    // what the result held.
    RValue_Free(&result);
    // Id 100000 is 0x186A0, which gives 0x7FF80000000186A0.
    result.v64 = int64_t(uint64_t(int64_t(id)) | kRoomInstanceRefTag);
    result.flags = 0;
    result.kind = VALUE_REF;
}

void F_RoomInstanceClear(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (CRoom* room = Room_Get(Arg_GetInt32(args, 0)))
        room->ClearStoredInstances();
}

// Registered for both versions of game data, between the view-enabled rows and the camera rows.
const BuiltinRow kResourceRoomCopyRows[] = {
    {"room_add", F_RoomAdd, 0, 0},
    {"room_duplicate", F_RoomDuplicate, 1, 0},
    {"room_assign", F_RoomAssign, 2, 0},
    {"room_instance_add", F_RoomInstanceAdd, 4, 0},
    {"room_instance_clear", F_RoomInstanceClear, 1, 0},
};

}  // namespace

const std::span<const BuiltinRow> g_ResourceRoomCopyRows = kResourceRoomCopyRows;
