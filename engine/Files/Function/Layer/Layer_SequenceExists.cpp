// Whether a sequence is placed on a layer of the target room.
#include "Files/Function/Layer/Layer_Args.h"
#include "Files/Function/Layer/Layer_Rows.h"
#include "Files/Layer/Layer.h"
#include "Files/Room/Room.h"
#include "Files/Sequence/SequenceManager.h"

namespace {

// An element of a destroyed sequence places none, whatever its slot holds now.
bool SequenceExists_InRoom(CRoom* room, int32_t sequenceIndex)
{
    // Goes through the room's own list of sequence element ids, so the layers need not be searched
    // one by one.
    for (int32_t i = 0; i < room->sequenceElementIds.count; ++i) {
        const CLayerElement* element = Layer_FindElement(room, room->sequenceElementIds.ids[i], nullptr);
        // An id in the list may no longer lead to a sequence element. Such entries are skipped,
        // and the test must come before the cast below.
        if (!element || element->kind != LAYER_ELEMENT_SEQUENCE)
            continue;
        const auto* placed = static_cast<const CLayerSequenceElement*>(element);
        // A serial of 0 lets the index alone decide. Otherwise the sequence made with that serial
        // must still be there: an element with index 5 and serial 12 does not count once slot 5
        // holds a different sequence.
        if (placed->sequenceIndex == sequenceIndex &&
            (placed->sequenceSerial == 0 || SequenceManager_GetSequenceMade(sequenceIndex, placed->sequenceSerial)))
            return true;
    }
    return false;
}

void F_SequenceInstanceExists(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    Result_SetBool(result, false);
    if (argc != 1) {
        Error_Print("sequence_instance_exists() - wrong number of arguments");
        return;
    }
    const int32_t sequenceIndex = Arg_GetInt32(args, 0);
    // Without a target room the answer stays false and no error is raised.
    CRoom* room = Layer_GetTargetRoomObj();
    if (room && SequenceExists_InRoom(room, sequenceIndex))
        Result_SetBool(result, true);
}

const BuiltinRow kLayerSequenceExistsRows[] = {
    {"sequence_instance_exists", F_SequenceInstanceExists, 1, 0},
};

}  // namespace

const std::span<const BuiltinRow> g_LayerSequenceExistsRows = kLayerSequenceExistsRows;
