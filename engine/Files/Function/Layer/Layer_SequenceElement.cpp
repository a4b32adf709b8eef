// Sequence elements on layers: made and destroyed, placed, and the playback
// of the sequence instance each owns while its room runs. Placement acts on
// the element; playback only once the element has its instance.
#include "Files/Function/Layer/Layer_ElementFields.h"
#include "Files/Function/Layer/Layer_Rows.h"
#include "Files/Function/Resource/Resource_ArgReaders.h"
#include "Files/Sequence/SequenceInstance.h"
#include "Files/Sequence/Sequence_Events.h"

namespace {

// What the sequence evaluation reads to apply the element's placement.
constexpr int32_t kChangedAngle = 0x100;
// One flag serves both x and y, so a change to either marks the whole position as changed.
constexpr int32_t kChangedPosition = 0x4000;
// Likewise shared by both scales. The three flags are separate bits and can be combined: position
// and scale together are 0xC000.
constexpr int32_t kChangedScale = 0x8000;

// The kind passed to the lookup is what makes the downcast valid: the two must be changed
// together.
CLayerSequenceElement* SequenceElement_Find(int32_t id)
{
    return static_cast<CLayerSequenceElement*>(Layer_FindTargetElement(id, LAYER_ELEMENT_SEQUENCE));
}

// The instance of the sequence element with that id; null when there is none.
CSequenceInstance* SequenceElement_Playing(int32_t id)
{
    // The element keeps an instance id and not a pointer, so the instance is looked up anew on
    // each call. Null therefore covers two cases: no such sequence element, or an element that has
    // no instance at present.
    const CLayerSequenceElement* element = SequenceElement_Find(id);
    return element ? SequenceManager_GetInstance(element->instanceId) : nullptr;
}

// Head and last head both move, so that no event fires for what is skipped.
void SequenceInstance_PlaceHead(CSequenceInstance& instance, float position)
{
    // Moving the head from 10 to 50 while the last head stays at 10 would look like a stretch that
    // had been played. With both at 50 there is no distance between them.
    instance.headPosition = position;
    instance.lastHeadPosition = position;
}

// These values index kSequencePlacementFields and kSequencePlacementFlags and are the template
// arguments of the rows. A new entry must go at the same place in the enum and in both arrays.
enum SequencePlacement {
    SEQUENCE_PLACEMENT_X,
    SEQUENCE_PLACEMENT_Y,
    SEQUENCE_PLACEMENT_ANGLE,
    SEQUENCE_PLACEMENT_XSCALE,
    SEQUENCE_PLACEMENT_YSCALE,
};

using SequenceField = ElementField<CLayerSequenceElement>;

// In the order of SequencePlacement.
constexpr SequenceField kSequencePlacementFields[] = {
    {"layer_sequence_x", "layer_sequence_get_x", ElementField_Store<&CLayerSequenceElement::x, Arg_GetFloat>,
     ElementField_Load<&CLayerSequenceElement::x>, -1, "layer_sequence_x() - wrong number of arguments",
     "layer_sequence_get_x() - wrong number of arguments"},
    {"layer_sequence_y", "layer_sequence_get_y", ElementField_Store<&CLayerSequenceElement::y, Arg_GetFloat>,
     ElementField_Load<&CLayerSequenceElement::y>, -1, "layer_sequence_y() - wrong number of arguments",
     "layer_sequence_get_y() - wrong number of arguments"},
    {"layer_sequence_angle", "layer_sequence_get_angle",
     ElementField_Store<&CLayerSequenceElement::angle, Arg_GetFloat>, ElementField_Load<&CLayerSequenceElement::angle>,
     -1, "layer_sequence_angle() - wrong number of arguments",
     "layer_sequence_get_angle() - wrong number of arguments"},
    {"layer_sequence_xscale", "layer_sequence_get_xscale",
     ElementField_Store<&CLayerSequenceElement::xscale, Arg_GetFloat>,
     ElementField_Load<&CLayerSequenceElement::xscale>, -1, "layer_sequence_xscale() - wrong number of arguments",
     "layer_sequence_get_xscale() - wrong number of arguments"},
    {"layer_sequence_yscale", "layer_sequence_get_yscale",
     ElementField_Store<&CLayerSequenceElement::yscale, Arg_GetFloat>,
     ElementField_Load<&CLayerSequenceElement::yscale>, -1, "layer_sequence_yscale() - wrong number of arguments",
     "layer_sequence_get_yscale() - wrong number of arguments"},
};

// The changed-property flag each placement setter raises, in the order of SequencePlacement.
constexpr int32_t kSequencePlacementFlags[] = {kChangedPosition, kChangedPosition, kChangedAngle, kChangedScale,
                                               kChangedScale};

// What the shared ElementField_Getter needs to know of this kind of element: its field table and
// how to find one by id. The getters use it as it is; the setters have a template of their own
// below because they must also raise a change flag.
struct SequenceFamily {
    static constexpr const auto& kFields = kSequencePlacementFields;
    static CLayerSequenceElement* Find(int32_t id) { return SequenceElement_Find(id); }
};

// A placement setter: an id that names no sequence element gets a console notice.
template <int Index>
void SequencePlacement_SetRow(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    const SequenceField& field = kSequencePlacementFields[Index];
    if (!LayerArgs_Begin(result, argc, 2, field.setMessage))
        return;
    // The finder is handed over instead of a found element, so the store function itself decides
    // when to look up. It returns the element it wrote to, or null when the id named none.
    CLayerSequenceElement* element = field.store(args, Arg_GetInt32(args, 0), SequenceElement_Find);
    if (!element) {
        g_pDebugConsole->Output("%s() - invalid sequence element specified", field.setName);
        return;
    }
    // The flag is added to those already raised, so several setters in a row all take effect.
    // Setting x and then the angle gives 0x4000 | 0x100 = 0x4100; a plain assignment would lose
    // the position.
    element->changed |= kSequencePlacementFlags[Index];
}

// A table row holds a plain function pointer, which carries no data of its own. Each Index
// therefore gets its own copy of SequencePlacement_SetRow with the field built in.
template <int Index>
constexpr BuiltinRow SequencePlacement_Setter()
{
    return {kSequencePlacementFields[Index].setName, SequencePlacement_SetRow<Index>, 2, 0};
}

// A playback getter: its start value stays when the element has no instance.
struct PlaybackGetter {
    const char* name;
    const char* countMessage;
    // Put into the result before the lookup. It is 1 for the head direction, which is the forward
    // value layer_sequence_headdir stores, and -1 for the rest.
    double start;
    // Called only with an instance that was found, hence the reference. It may leave the result
    // alone, and then the start value is returned.
    void (*load)(CSequenceInstance& instance, RValue& result);
};

// An instance whose sequence can't be found writes nothing, so the script receives the -1 that the
// getter started with.
void Playback_LoadSequence(CSequenceInstance& instance, RValue& result)
{
    if (CSequence* sequence = SequenceInstance_Sequence(&instance))
        Result_SetObject(result, sequence);
}

// Same rule as for the sequence itself: without a sequence there is no length, and -1 stays. A
// script should test for that before calculating with the length.
void Playback_LoadLength(CSequenceInstance& instance, RValue& result)
{
    if (const CSequence* sequence = SequenceInstance_Sequence(&instance))
        Result_SetReal(result, sequence->length);
}

// Each value picks an entry of kPlaybackGetters at compile time. An entry out of step with this
// enum would register a builtin at another one's place in the row table.
enum PlaybackGetterIndex {
    PLAYBACK_HEADPOS,
    PLAYBACK_HEADDIR,
    PLAYBACK_SEQUENCE,
    PLAYBACK_INSTANCE,
    PLAYBACK_PAUSED,
    PLAYBACK_FINISHED,
    PLAYBACK_SPEEDSCALE,
    PLAYBACK_LENGTH,
};

// In the order of PlaybackGetterIndex.
constexpr PlaybackGetter kPlaybackGetters[] = {
    {"layer_sequence_get_headpos", "layer_sequence_get_headpos() - wrong number of arguments", -1,
     [](CSequenceInstance& instance, RValue& result) { Result_SetReal(result, instance.headPosition); }},
    {"layer_sequence_get_headdir", "layer_sequence_get_headdir() - wrong number of arguments", 1,
     [](CSequenceInstance& instance, RValue& result) { Result_SetReal(result, instance.headDirection); }},
    {"layer_sequence_get_sequence", "layer_sequence_get_sequence() - wrong number of arguments", -1,
     Playback_LoadSequence},
    {"layer_sequence_get_instance", "layer_sequence_get_instance() - wrong number of arguments", -1,
     [](CSequenceInstance& instance, RValue& result) { Result_SetObject(result, &instance); }},
    {"layer_sequence_is_paused", "layer_sequence_is_paused() - wrong number of arguments", -1,
     [](CSequenceInstance& instance, RValue& result) { Result_SetReal(result, instance.paused ? 1.0 : 0.0); }},
    {"layer_sequence_is_finished", "layer_sequence_is_finished() - wrong number of arguments", -1,
     [](CSequenceInstance& instance, RValue& result) { Result_SetReal(result, instance.finished ? 1.0 : 0.0); }},
    {"layer_sequence_get_speedscale", "layer_sequence_get_speedscale() - wrong number of arguments", -1,
     [](CSequenceInstance& instance, RValue& result) { Result_SetReal(result, instance.speedScale); }},
    {"layer_sequence_get_length", "layer_sequence_get_length() - wrong number of arguments", -1, Playback_LoadLength},
};

// Every playback getter runs through here: start value and count check, then the lookup, then the
// loader. A missing element or instance is not reported, since an element may well be without an
// instance while its room is not running.
template <int Index>
void PlaybackGetter_GetRow(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    const PlaybackGetter& getter = kPlaybackGetters[Index];
    if (!LayerArgs_BeginWith(result, getter.start, argc, 1, getter.countMessage))
        return;
    if (CSequenceInstance* instance = SequenceElement_Playing(Arg_GetInt32(args, 0)))
        getter.load(*instance, result);
}

// Takes the script name from the same entry that PlaybackGetter_GetRow reads, so name, message and
// loader can't drift apart.
template <int Index>
constexpr BuiltinRow PlaybackGetter_Getter()
{
    return {kPlaybackGetters[Index].name, PlaybackGetter_GetRow<Index>, 1, 0};
}

// Arguments are converted first, then the layer and the sequence are checked, and only then is an
// element made. A failure on the way leaves no half-made element behind.
void F_LayerSequenceCreate(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (!LayerArgs_Begin(result, argc, 4, "layer_sequence_create() - wrong number of arguments"))
        return;
    // Only the reference to the layer is read here. The lookup waits until the other arguments are
    // converted, so that no layer pointer is held across a conversion.
    const LayerArgs_LayerRef ref = LayerArgs_ReadLayer(args, 0);
    const double x = Arg_GetReal(args, 1);
    const double y = Arg_GetReal(args, 2);
    // The last argument: nothing is converted after its lookup.
    const CSequence* sequence = Sequence_FromArgument(args, 3);
    CLayer* layer = LayerArgs_FindLayer(ref);
    // The layer is tested before the sequence, so a call with both wrong reports only the layer.
    if (!layer) {
        Error_Print("layer_sequence_create() - could not find specified layer in current room");
        return;
    }
    if (!sequence) {
        Error_Print("layer_sequence_create() - couldn't find specified sequence\n");
        return;
    }
    // A layer going away takes no element, which a clean-up leaving one
    // behind would otherwise make for ever. No error: games do that in
    // earnest, and an error there would stop the room's end.
    CRoom* room = Layer_GetTargetRoomObj();
    // Leaves before an element is made, with the result as LayerArgs_Begin set it. The first test
    // covers one layer being destroyed, the second a room whose layers are all ending.
    if (layer->beingDestroyed || room->layersEnding)
        return;
    CLayerSequenceElement* element = Layer_NewSequenceElement();
    element->x = float(x);
    element->y = float(y);
    // Index and serial are kept together because a sequence's slot may later hold another
    // sequence. The index names the slot and the serial says which sequence was meant;
    // layer_sequence_create must therefore fill in both.
    element->sequenceIndex = sequence->index;
    element->sequenceSerial = sequence->serial;
    // The last argument is true only when the target room is the room now running. Elements may
    // also be added to a room that is not current.
    Result_SetReal(result, Layer_AddElement(room, layer, element, room == Room_Current));
}

// Runs the destroy event of the sequence instance, if it has one and is due one, and then deletes
// the element by id. The event can run script, so nothing looked up before it may be relied on
// afterwards except the room and the id.
void F_LayerSequenceDestroy(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (!LayerArgs_Begin(result, argc, 1, "layer_sequence_destroy() - wrong number of arguments"))
        return;
    const int32_t id = Arg_GetInt32(args, 0);
    // The room before the event, which may change the target room.
    CRoom* room = Layer_GetTargetRoomObj();
    CLayerSequenceElement* element = SequenceElement_Find(id);
    // The instance is fetched from the element found above and not through
    // SequenceElement_Playing, because the element's own flags are needed as well.
    CSequenceInstance* instance = element ? SequenceManager_GetInstance(element->instanceId) : nullptr;
    // Once per element: not again from its own destroy event or a partner's,
    // nor from its clean-up.
    if (instance && element->ready && !element->destroying) {
        // Set before the event is called. A nested layer_sequence_destroy on the same id then
        // skips the event and goes straight to the deletion, instead of calling the event again
        // without end.
        element->destroying = true;
        SequenceManager_CallInstanceEvent(instance, SEQUENCE_EVENT_TYPE_DESTROY, 0);
    }
    // Whatever its kind: the clean-up of a sequence element runs as it is
    // freed. Found again, as the event may have freed it already.
    Layer_DeleteElement(room, id, true, false);
}

// Both the layer and the kind must match: an element that sits on another layer, or one of another
// kind with that id, gives 0. Nothing is printed when the layer is missing.
void F_LayerSequenceExists(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (!LayerArgs_BeginWith(result, 0.0, argc, 2, "layer_sequence_exists() - wrong number of arguments"))
        return;
    const LayerArgs_LayerRef ref = LayerArgs_ReadLayer(args, 0);
    const int32_t id = Arg_GetInt32(args, 1);
    const CLayer* layer = LayerArgs_FindLayer(ref);
    if (layer && LayerArgs_LayerHolds(layer, id, LAYER_ELEMENT_SEQUENCE))
        Result_SetReal(result, 1.0);
}

// Moves the playback head to a position held between 0 and the sequence's length. It does nothing
// when the element has no instance, and it leaves the paused and finished flags as they are.
void F_LayerSequenceHeadpos(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (!LayerArgs_Begin(result, argc, 2, "layer_sequence_headpos() - wrong number of arguments"))
        return;
    const int32_t id = Arg_GetInt32(args, 0);
    float position = Arg_GetFloat(args, 1);
    CSequenceInstance* instance = SequenceElement_Playing(id);
    if (!instance)
        return;
    // Written as a negated comparison so that NaN is caught too: every comparison with NaN is
    // false. Both -5 and NaN become 0, where a test for position < 0 would let NaN through.
    if (!(position > 0.0f))
        position = 0.0f;
    const CSequence* sequence = SequenceInstance_Sequence(instance);
    // The length itself is allowed as a position: with a length of 60, 75 becomes 60 and 59.5
    // stays. Without a sequence there is no upper limit to apply, and only the lower one holds.
    if (sequence && position >= sequence->length)
        position = sequence->length;
    SequenceInstance_PlaceHead(*instance, position);
}

// Takes only the sign of the argument, so the stored direction is a plain 1 or -1.
void F_LayerSequenceHeaddir(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (!LayerArgs_Begin(result, argc, 2, "layer_sequence_headdir() - wrong number of arguments"))
        return;
    const int32_t id = Arg_GetInt32(args, 0);
    const float direction = Arg_GetFloat(args, 1);
    CSequenceInstance* instance = SequenceElement_Playing(id);
    if (!instance)
        return;
    // 2.5 gives 1 and -0.1 gives -1. Zero and NaN match neither branch and keep the present
    // direction, so this call can't be used to stop playback.
    if (direction > 0.0f)
        instance->headDirection = 1.0f;
    else if (direction < 0.0f)
        instance->headDirection = -1.0f;
}

// Nothing here moves the head, so a later layer_sequence_play can carry on from the same place.
void F_LayerSequencePause(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (LayerArgs_Begin(result, argc, 1, "layer_sequence_pause() - wrong number of arguments"))
        SequenceInstance_Pause(SequenceElement_Playing(Arg_GetInt32(args, 0)));
}

// Resumes a paused instance and, if it had finished, starts it over from the end that suits its
// direction.
void F_LayerSequencePlay(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (!LayerArgs_Begin(result, argc, 1, "layer_sequence_play() - wrong number of arguments"))
        return;
    CSequenceInstance* instance = SequenceElement_Playing(Arg_GetInt32(args, 0));
    if (!instance)
        return;
    SequenceInstance_Resume(instance);
    // An instance that was merely paused is done at this point; rewinding it would lose its place.
    if (!instance->finished)
        return;
    // Cleared before the head is placed and whatever the direction, so the instance no longer
    // counts as finished even when its sequence can't be found.
    instance->finished = false;
    // Forward playback begins again at 0. Backward playback has to begin near the far end, or it
    // would have nothing left to play.
    if (instance->headDirection >= 0.0f) {
        SequenceInstance_PlaceHead(*instance, 0.0f);
        return;
    }
    // With a length of 60 the head goes to 59, one frame inside the end. If there is no sequence,
    // the length is unknown and the head stays where it was.
    if (const CSequence* sequence = SequenceInstance_Sequence(instance))
        SequenceInstance_PlaceHead(*instance, sequence->length - 1.0f);
}

// The scale is stored as given, zero and negative values included. It is kept apart from the head
// direction, which this call leaves alone.
void F_LayerSequenceSpeedscale(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (!LayerArgs_Begin(result, argc, 2, "layer_sequence_speedscale() - wrong number of arguments"))
        return;
    const int32_t id = Arg_GetInt32(args, 0);
    const float scale = Arg_GetFloat(args, 1);
    if (CSequenceInstance* instance = SequenceElement_Playing(id))
        instance->speedScale = scale;
}

// The order follows the registration order of the family, which is why the placement setters and
// getters stand apart. The setters come from the local template, which raises the change flags;
// the getters come from the shared one.
const BuiltinRow kLayerSequenceElementRows[] = {
    {"layer_sequence_create", F_LayerSequenceCreate, 4, 0},
    {"layer_sequence_destroy", F_LayerSequenceDestroy, 1, 0},
    {"layer_sequence_exists", F_LayerSequenceExists, 2, 0},
    SequencePlacement_Setter<SEQUENCE_PLACEMENT_X>(),
    SequencePlacement_Setter<SEQUENCE_PLACEMENT_Y>(),
    SequencePlacement_Setter<SEQUENCE_PLACEMENT_ANGLE>(),
    SequencePlacement_Setter<SEQUENCE_PLACEMENT_XSCALE>(),
    SequencePlacement_Setter<SEQUENCE_PLACEMENT_YSCALE>(),
    {"layer_sequence_headpos", F_LayerSequenceHeadpos, 2, 0},
    {"layer_sequence_headdir", F_LayerSequenceHeaddir, 2, 0},
    {"layer_sequence_pause", F_LayerSequencePause, 1, 0},
    {"layer_sequence_play", F_LayerSequencePlay, 1, 0},
    {"layer_sequence_speedscale", F_LayerSequenceSpeedscale, 2, 0},
    ElementField_Getter<SequenceFamily, SEQUENCE_PLACEMENT_X>(),
    ElementField_Getter<SequenceFamily, SEQUENCE_PLACEMENT_Y>(),
    ElementField_Getter<SequenceFamily, SEQUENCE_PLACEMENT_ANGLE>(),
    ElementField_Getter<SequenceFamily, SEQUENCE_PLACEMENT_XSCALE>(),
    ElementField_Getter<SequenceFamily, SEQUENCE_PLACEMENT_YSCALE>(),
    PlaybackGetter_Getter<PLAYBACK_HEADPOS>(),
    PlaybackGetter_Getter<PLAYBACK_HEADDIR>(),
    PlaybackGetter_Getter<PLAYBACK_SEQUENCE>(),
    PlaybackGetter_Getter<PLAYBACK_INSTANCE>(),
    PlaybackGetter_Getter<PLAYBACK_PAUSED>(),
    PlaybackGetter_Getter<PLAYBACK_FINISHED>(),
    PlaybackGetter_Getter<PLAYBACK_SPEEDSCALE>(),
    PlaybackGetter_Getter<PLAYBACK_LENGTH>(),
};

}  // namespace

// The span only views the table, which has static storage and so stays valid for as long as the
// program runs.
const std::span<const BuiltinRow> g_LayerSequenceElementRows = kLayerSequenceElementRows;
