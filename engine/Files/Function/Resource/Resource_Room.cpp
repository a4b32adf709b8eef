// The settings of a stored room: what the room will be the next time it is
// built, not the room that runs now.
#include "Files/Code/Arguments.h"
#include "Files/Code/Result.h"
#include "Files/Function/Resource/Resource_Rows.h"
#include "Files/Room/Room.h"
#include "Files/Room/Room_Table.h"

namespace {

// The stored room named by argument 0, or null; the setters below then do nothing.
CRoom* RoomArg(const RValue* args)
{
    return Room_Get(Arg_GetInt32(args, 0));
}

void F_RoomExists(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, Room_Exists(Arg_GetInt32(args, 0)) ? 1.0 : 0.0);
}

void F_RoomGetName(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetString(result, Room_GetName(Arg_GetInt32(args, 0)));
}

void F_RoomSetWidth(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // No lower or upper limit is applied here, and the new width goes into the stored room only.
    const int32_t width = Arg_GetIndex(args, 1);
    if (CRoom* room = RoomArg(args))
        room->width = width;
}

void F_RoomSetHeight(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t height = Arg_GetIndex(args, 1);
    if (CRoom* room = RoomArg(args))
        room->height = height;
}

// The room owns its caption: it keeps a copy of the script's text and frees the copy it held
// before.
void F_RoomSetCaption(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const char* text = Arg_GetString(args, 1);
    CRoom* room = RoomArg(args);
    // Leaves before the text is duplicated, so no copy is made that nobody would free.
    if (!room)
        return;
    // Copied before the old caption is freed, so the text would still be readable even if it
    // pointed into that caption.
    char* caption = String_Duplicate(text);
    MemoryManager_Free(room->caption);
    room->caption = caption;
}

void F_RoomSetPersistent(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const bool persistent = Arg_GetBool(args, 1);
    if (CRoom* room = RoomArg(args))
        room->persistent = persistent;
}

void F_RoomSetBackgroundColour(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // Both values are converted before the lookup and stored together. The colour is kept even
    // when it is not to be shown, so the two fields stay independent.
    const int32_t colour = Arg_GetInt32(args, 1);
    const bool show = Arg_GetBool(args, 2);
    CRoom* room = RoomArg(args);
    if (!room)
        return;
    room->colour = colour;
    room->showColour = show;
}

// The two spellings of the colour builtin are separate rows with the same function; each takes up
// an index, so neither can be dropped without moving later rows.
const BuiltinRow kResourceRoomRows[] = {
    {"room_exists", F_RoomExists, 1, 0},
    {"room_get_name", F_RoomGetName, 1, 0},
    {"room_set_width", F_RoomSetWidth, 2, 0},
    {"room_set_height", F_RoomSetHeight, 2, 0},
    {"room_set_caption", F_RoomSetCaption, 2, 0},
    {"room_set_persistent", F_RoomSetPersistent, 2, 0},
    {"room_set_background_color", F_RoomSetBackgroundColour, 3, 0},
    {"room_set_background_colour", F_RoomSetBackgroundColour, 3, 0},
};

}  // namespace

const std::span<const BuiltinRow> g_ResourceRoomRows = kResourceRoomRows;
