// The platform family's virtual-key builtins, over the input's slot table,
// and the script side of the input recorder.
#include <algorithm>

#include "Files/Code/Arguments.h"
#include "Files/Code/Result.h"
#include "Files/Function/Vexa/Vexa_Rows.h"
#include "Files/Input/InputRecorder.h"
#include "Files/Input/VirtualKeys.h"
#include "Platform/ErrorPrint.h"

namespace {

// Scripts hold a key as its slot index plus one, so 0 and below never name a slot. Adding takes a
// free slot, fills it and returns that handle; the delete, show and hide builtins turn the handle
// back into a slot through one shared check and do nothing when it fails. The playback builtins
// pass their argument straight to the recorder. Arguments a script leaves out read as 0 or as
// empty text.
int32_t VirtualKeyIntArg(int argc, RValue* args, int index)
{
    return index < argc ? Arg_GetInt32(args, index) : 0;
}

// An edge of a key: a sum past the int32 range stops at its end.
int32_t SumWithin(int32_t a, int32_t b)
{
    // The sum is taken in 64 bits, so it cannot overflow before the clamp: 2147483600 + 100 gives
    // 2147483647.
    return int32_t(std::clamp<int64_t>(int64_t(a) + b, INT32_MIN, INT32_MAX));
}

const char* PlaybackTextArg(int argc, RValue* args)
{
    return argc > 0 ? Arg_GetString(args, 0) : "";
}

// The slot of a script handle (1..count), or null after reporting it.
VirtualKey* SlotOfHandle(int argc, RValue* args)
{
    // Widened before the subtraction, so the lowest int32 handle does not wrap round to a large
    // positive slot. A missing argument reads as 0, becomes slot -1 and is reported.
    const int64_t slot = int64_t(VirtualKeyIntArg(argc, args, 0)) - 1;
    if (!g_VirtualKeys.slots || slot < 0 || slot >= g_VirtualKeys.count) {
        Error_Print("Illegal virtual key handle");
        return nullptr;
    }
    return &g_VirtualKeys.slots[slot];
}

void F_VirtualKeyAdd(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    // Set first, so a script gets -1 when no slot is free.
    Result_SetReal(result, -1.0);
    VirtualKey* key = IO_VirtualKeyFindFree();
    if (!key)
        return;
    key->left = VirtualKeyIntArg(argc, args, 0);
    key->top = VirtualKeyIntArg(argc, args, 1);
    key->width = VirtualKeyIntArg(argc, args, 2);
    key->height = VirtualKeyIntArg(argc, args, 3);
    key->key = VirtualKeyIntArg(argc, args, 4);
    key->right = SumWithin(key->left, key->width);
    key->bottom = SumWithin(key->top, key->height);
    // Assigned rather than or-ed: flags left by the slot's last use go, and the key starts without
    // the shown flag until the show builtin sets it.
    key->flags = VIRTUAL_KEY_IN_USE;
    key->reserved[0] = 0;
    key->reserved[1] = 0;
    key->button = 0;
    // SlotOfHandle uses handle - 1 as an index into the table, so a slot's id has to equal its
    // index there.
    Result_SetReal(result, double(key->id + 1));
}

void F_VirtualKeyDelete(RValue&, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (const VirtualKey* key = SlotOfHandle(argc, args))
        IO_VirtualKeyDelete(int32_t(key - g_VirtualKeys.slots));
}

void F_VirtualKeyShow(RValue&, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (VirtualKey* key = SlotOfHandle(argc, args))
        key->flags = int16_t(key->flags | VIRTUAL_KEY_SHOWN);
}

void F_VirtualKeyHide(RValue&, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    // Clears just the shown bit; the slot stays in use and its handle stays valid for a later
    // show.
    if (VirtualKey* key = SlotOfHandle(argc, args))
        key->flags = int16_t(key->flags & ~VIRTUAL_KEY_SHOWN);
}

void F_RecordInputPlayback(RValue&, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    g_InputRecorder.StartRecording(VirtualKeyIntArg(argc, args, 0));
}

void F_SaveInputPlayback(RValue&, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    g_InputRecorder.SaveRecording(PlaybackTextArg(argc, args));
}

void F_InputPlayback(RValue&, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    // The load comes first because StartPlayback is given no name of its own.
    g_InputRecorder.LoadPlayback(PlaybackTextArg(argc, args));
    g_InputRecorder.StartPlayback();
}

// Each function is listed under two names, so a change to one reaches both. The first number in a
// row matches the count of arguments its function reads.
const BuiltinRow kVexaVirtualKeyRows[] = {
    {"Vexa_AddVirtualKey", F_VirtualKeyAdd, 5, 0},   {"Vexa_DeleteVirtualKey", F_VirtualKeyDelete, 1, 0},
    {"Vexa_ShowVirtualKey", F_VirtualKeyShow, 1, 0}, {"Vexa_HideVirtualKey", F_VirtualKeyHide, 1, 0},
    {"virtual_key_add", F_VirtualKeyAdd, 5, 0},      {"virtual_key_delete", F_VirtualKeyDelete, 1, 0},
    {"virtual_key_show", F_VirtualKeyShow, 1, 0},    {"virtual_key_hide", F_VirtualKeyHide, 1, 0},
};

const BuiltinRow kVexaPlaybackRows[] = {
    {"qnc_record_input_playback", F_RecordInputPlayback, 1, 0},
    {"qnc_save_input_playback", F_SaveInputPlayback, 1, 0},
    {"qnc_input_playback", F_InputPlayback, 1, 0},
};

}  // namespace

const std::span<const BuiltinRow> g_VexaVirtualKeyRows = kVexaVirtualKeyRows;
const std::span<const BuiltinRow> g_VexaPlaybackRows = kVexaPlaybackRows;
