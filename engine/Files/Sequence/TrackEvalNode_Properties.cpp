// The script face of evaluation nodes: the "SequenceEvalNode" prototype, each
// member a native accessor. Writes last until the node's next parameter
// evaluation.
#include <iterator>
#include <vector>

#include "Files/Code/Arguments.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Files/Sequence/Sequence.h"
#include "Files/Sequence/SequenceTracks.h"
#include "Files/Sequence/Sequence_Values.h"
#include "Files/Sequence/TrackEvalNode.h"
#include "Files/Sequence/TrackEval_Types.h"

namespace {

// The accessor is a template argument, so each row of the member table gets its own compiled
// function and no callback has to be stored or looked up at run time.
template <void (*Read)(TrackEvalNode*, RValue&)>
constexpr CompiledScriptFunction kNodeGet = NativeAccessor_Get<TrackEvalNode, Read>;
template <void (*Write)(TrackEvalNode*, const RValue*)>
constexpr CompiledScriptFunction kNodeSet = NativeAccessor_Set<TrackEvalNode, Write>;

// The driven bits a whole-matrix or one-element matrix write sets.
constexpr uint32_t kNodeMatrixDrivenBits = TRACK_CHANNEL_BIT_POSITION | TRACK_CHANNEL_BIT_SCALE |
    TRACK_CHANNEL_BIT_ROTATION;
// Bit 20 is the frameSize channel of EvaluateParameters, which marks channel n as 1u << n. Shifted
// left by 1, 2 and 3 it gives bits 21, 22 and 23 for character, line and paragraph spacing, so
// script writes and parameter tracks mark the same bits.
constexpr uint32_t kNodeFrameSizeDrivenBit = 1u << 20;

// Builds the matrix from the placement fields alone, so elements a script wrote through "matrix"
// are lost at the next write of a field such as posx. The reset to identity comes first so that
// nothing of the former matrix carries into the build.
void RebuildNodeMatrix(TrackEvalParams& p)
{
    Matrix_Identity(&p.matrix);
    TrackEvalNode_BuildMatrix(&p.matrix, p.posx, p.posy, p.scalex, p.scaley, p.rotation, p.xorigin, p.yorigin);
}

// The field is chosen by a pointer to member, so one template serves every plain float parameter.
template <float TrackEvalParams::*Field>
void GetNodeParam(TrackEvalNode* node, RValue& result)
{
    Result_SetReal(result, double(node->params.*Field));
}

// Override is the override flag the write sets, if any; Placement whether
// the field places the node, so that its matrix is rebuilt.
template <float TrackEvalParams::*Field, uint8_t Override = 0, bool Placement = false>
void SetNodeParam(TrackEvalNode* node, const RValue* value)
{
    TrackEvalParams& p = node->params;
    // Narrowed from the script's double to float: a written 0.1 reads back as about 0.1000000015.
    p.*Field = float(NativeAccessor_Real(value));
    // The flags stay set until EvaluateParameters clears them. While the x origin flag is set, for
    // instance, GraphicTrack_Evaluate does not add the sprite's x offset to the written origin. An
    // Override of 0 leaves the flags as they are.
    p.overrideFlags |= Override;
    if (Placement)
        RebuildNodeMatrix(p);
}

// Getter and setter are made from the same Field, so a row cannot read one parameter and write
// another.
template <float TrackEvalParams::*Field, uint8_t Override = 0, bool Placement = false>
constexpr VXObjectBase::NativeVariable NodeParamRow(const char* name)
{
    return {name, kNodeGet<GetNodeParam<Field>>, kNodeSet<SetNodeParam<Field, Override, Placement>>};
}

// Elements count through m row by row, so index 12 is m[3][0], the x translation, and index 13 is
// the y translation. Without an index the script gets all 16.
RValue& GetNodeMatrix(VXObjectBase* self, VXObjectBase*, RValue& result, int argc, RValue** args)
{
    const float* values = &static_cast<TrackEvalNode*>(self)->params.matrix.m[0][0];
    const int32_t index = NativeAccessor_GetterIndex(argc, args);
    if (index != ARRAY_INDEX_NO_INDEX) {
        // An index outside 0 to 15 prints a message and leaves the result as the caller passed it
        // in.
        if (index >= 0 && index < 16)
            Result_SetReal(result, double(values[index]));
        else
            Error_Print("trying to access index %d from an array with 16 elements", index);
        return result;
    }
    // A new array of copies: changing it leaves the node's matrix alone until the script assigns
    // it back.
    RefDynamicArrayOfRValue* array = Array_Create();
    Array_SetOwnerIfNone(array);
    Array_Resize(array, 16);
    for (int32_t i = 0; i < 16; ++i)
        RValue_SetReal(Array_GetItemPtr(array, i), double(values[i]));
    Result_SetArray(result, array);
    return result;
}

// Takes one element by index or a full array of 16. A refused write returns before the driven bits
// are set, so it leaves the node as it was.
RValue& SetNodeMatrix(VXObjectBase* self, VXObjectBase*, RValue& result, int, RValue** args)
{
    TrackEvalParams& p = static_cast<TrackEvalNode*>(self)->params;
    float* values = &p.matrix.m[0][0];
    const RValue* value = args[0];
    const int32_t index = NativeAccessor_SetterIndex(args);
    if (index != ARRAY_INDEX_NO_INDEX) {
        if (index < 0 || index >= 16) {
            Error_Print("Trying to access index %d from an array with 16 elements", index);
            return result;
        }
        // One element is enough to mark position, scale and rotation all as driven, because this
        // branch runs on to the mask below.
        values[index] = float(NativeAccessor_Real(value));
    } else {
        const RefDynamicArrayOfRValue* array = Sequence_ListArray(value);
        // The length must be exactly 16; a shorter or longer array is refused whole rather than
        // copied in part.
        if (!array || array->length != 16 || !array->items) {
            Error_Print("Invalid array passed to matrix property");
            return result;
        }
        // Copied before any is converted: a struct item's valueOf may empty the array.
        const ArgItems items(array, 16);
        for (int32_t i = 0; i < 16; ++i)
            values[i] = float(NativeAccessor_Real(&items.Values()[i]));
    }
    // With these bits set InstanceTrack_Drive places, turns and scales the instance from the world
    // transform. The separate fields posx, scalex, rotation and so on are not updated from the
    // written elements, so they still read their old values.
    p.drivenMask |= kNodeMatrixDrivenBits;
    return result;
}

// A node colour is red, green, blue, alpha; script code sees the whole as
// [alpha, red, green, blue] and the elements in the stored order.
constexpr int32_t kNodeColourOrder[4] = {3, 0, 1, 2};

// With red 0.2, green 0.4, blue 0.6 and alpha 1 stored, a script reads the whole as [1, 0.2, 0.4,
// 0.6], yet index 0 gives 0.2, the red. The setter below keeps the same two orders, so a value
// read either way can be written back the same way.
template <float (TrackEvalParams::*Colour)[4]>
RValue& GetNodeColour(VXObjectBase* self, VXObjectBase*, RValue& result, int argc, RValue** args)
{
    const float* colour = static_cast<TrackEvalNode*>(self)->params.*Colour;
    const int32_t index = NativeAccessor_GetterIndex(argc, args);
    if (index != ARRAY_INDEX_NO_INDEX) {
        if (index >= 0 && index < 4)
            Result_SetReal(result, double(colour[index]));
        else
            Error_Print("trying to access index %d from an array with 4 elements", index);
        return result;
    }
    RefDynamicArrayOfRValue* array = Array_Create();
    Array_SetOwnerIfNone(array);
    Array_Resize(array, 4);
    for (int32_t i = 0; i < 4; ++i)
        RValue_SetReal(Array_GetItemPtr(array, i), double(colour[kNodeColourOrder[i]]));
    Result_SetArray(result, array);
    return result;
}

// Red from the low byte of the word, alpha from the top one.
void NodeColourFromWord(float* colour, uint32_t word)
{
    // The word 0x80FF0040 gives red 64/255 (about 0.251), green 0, blue 1 and alpha 128/255 (about
    // 0.502).
    for (int32_t i = 0; i < 4; ++i)
        colour[i] = float(double((word >> (8 * i)) & 0xFFu) / 255.0);
}

// An index sets one component; an array [alpha, red, green, blue] or a
// colour word the whole colour and the driven bit.
template <float (TrackEvalParams::*Colour)[4], uint32_t DrivenBit>
RValue& SetNodeColour(VXObjectBase* self, VXObjectBase*, RValue& result, int, RValue** args)
{
    TrackEvalParams& p = static_cast<TrackEvalNode*>(self)->params;
    float* colour = p.*Colour;
    const RValue* value = args[0];
    const int32_t index = NativeAccessor_SetterIndex(args);
    if (index != ARRAY_INDEX_NO_INDEX) {
        // The index counts in the stored order, so 0 writes red and 3 writes alpha. This path
        // returns before the driven bit is reached.
        if (index >= 0 && index < 4)
            colour[index] = float(NativeAccessor_Real(value));
        else
            Error_Print("Trying to access index %d from an array with 4 elements", index);
        return result;
    }
    // Any value that is not an array is read as a number: 4294967295, which is 0xFFFFFFFF, sets
    // all four components to 1.
    if (RValue_Kind(value) != VALUE_ARRAY) {
        // Through 64 bits, so that words with the top bit set keep it.
        NodeColourFromWord(colour, uint32_t(RValue_GetInt64(value)));
    } else if (value->arr && value->arr->length == 4 && value->arr->items) {
        // Copied for the same reason as in the matrix setter: converting an item can run script
        // code that changes the array.
        const ArgItems items(value->arr, 4);
        for (int32_t i = 0; i < 4; ++i)
            colour[kNodeColourOrder[i]] = float(NativeAccessor_Real(&items.Values()[i]));
    } else {
        // The colour and color spellings share one instantiation, so the message is picked by the
        // driven bit and uses the color spelling for both.
        Error_Print(DrivenBit == TRACK_CHANNEL_BIT_BLEND_MULTIPLY ? "Invalid array passed to colorMultiply property"
                                                                  : "Invalid array passed to colorAdd property");
        return result;
    }
    // Reached only after a whole colour was stored. For the multiply colour this bit is what makes
    // InstanceTrack_Drive recolour an instance even when the element adds no tint.
    p.drivenMask |= DrivenBit;
    return result;
}

// A node without a track matches no type. The test has to come before a read of the typed values,
// since a slot's meaning depends on the track: ints[0] is a sprite index on a graphic track but an
// emitter id on an audio track.
bool NodeIsOfType(const TrackEvalNode* node, int32_t type)
{
    return node->track && node->track->type == type;
}

// A value of the node's track type: read when the track is of that type,
// else the stand-in; an index gives the stand-in after its message.
template <int32_t Type, int32_t Slot, int32_t Missing>
RValue& GetNodeTypedInt(VXObjectBase* self, VXObjectBase*, RValue& result, int argc, RValue** args)
{
    const auto* node = static_cast<TrackEvalNode*>(self);
    const bool refused = NativeAccessor_RefuseIndex(NativeAccessor_GetterIndex(argc, args));
    // Missing repeats what the track evaluators store before they look for a key, -1 for graphic
    // and audio and -4 for instance. A script therefore sees the same number for a node of another
    // type and for one with no active key.
    Result_SetReal(result, double(!refused && NodeIsOfType(node, Type) ? node->params.typed.ints[Slot] : Missing));
    return result;
}

// Slots 0 and 1 are the frame width and height, and slots 2 to 4 the three spacings, the same
// layout EvaluateChannel fills. A node of another type, or a read with an index, gives -1.
template <int32_t Slot>
RValue& GetNodeTextMetric(VXObjectBase* self, VXObjectBase*, RValue& result, int argc, RValue** args)
{
    const auto* node = static_cast<TrackEvalNode*>(self);
    const bool refused = NativeAccessor_RefuseIndex(NativeAccessor_GetterIndex(argc, args));
    const bool text = !refused && NodeIsOfType(node, SEQUENCE_TRACK_TEXT);
    Result_SetReal(result, text ? double(node->params.typed.floats[Slot]) : -1.0);
    return result;
}

// Only a text track's node takes the value.
template <int32_t Slot, uint32_t DrivenBit>
void SetNodeTextMetric(TrackEvalNode* node, const RValue* value)
{
    // On another type of track the write is dropped without a message, before the value is
    // converted.
    if (!NodeIsOfType(node, SEQUENCE_TRACK_TEXT))
        return;
    node->params.typed.floats[Slot] = float(NativeAccessor_Real(value));
    // frameSizeX and frameSizeY share one bit, so writing either marks both as driven.
    node->params.drivenMask |= DrivenBit;
}

// The getter goes in unwrapped because it takes the script arguments itself, to refuse an index;
// the setter needs only the node and the value and goes through kNodeSet.
template <int32_t Slot, uint32_t DrivenBit>
constexpr VXObjectBase::NativeVariable NodeTextMetricRow(const char* name)
{
    return {name, GetNodeTextMetric<Slot>, kNodeSet<SetNodeTextMetric<Slot, DrivenBit>>};
}

RValue& GetNodeSequenceId(VXObjectBase* self, VXObjectBase*, RValue& result, int argc, RValue** args)
{
    const auto* node = static_cast<TrackEvalNode*>(self);
    const bool refused = NativeAccessor_RefuseIndex(NativeAccessor_GetterIndex(argc, args));
    const bool nested = !refused && NodeIsOfType(node, SEQUENCE_TRACK_SEQUENCE);
    Result_SetReal(result, nested ? double(node->params.typed.nested.index) : -1.0);
    return result;
}

// The result changes kind: an object for a sequence track, the real -1 otherwise. A script has to
// tell the two apart before using it.
RValue& GetNodeSequence(VXObjectBase* self, VXObjectBase*, RValue& result, int argc, RValue** args)
{
    const auto* node = static_cast<TrackEvalNode*>(self);
    const bool refused = NativeAccessor_RefuseIndex(NativeAccessor_GetterIndex(argc, args));
    if (!refused && NodeIsOfType(node, SEQUENCE_TRACK_SEQUENCE))
        Result_SetObject(result, node->params.typed.nested.sequence);
    else
        Result_SetReal(result, -1.0);
    return result;
}

// A null pointer reads as -1, so a node with no parent gives -1 for "parent".
void ReadNodeObjectOrNone(RValue& result, VXObjectBase* object)
{
    if (object)
        Result_SetObject(result, object);
    else
        Result_SetReal(result, -1.0);
}

void GetNodeTrack(TrackEvalNode* node, RValue& result)
{
    ReadNodeObjectOrNone(result, node->track);
}

void GetNodeParent(TrackEvalNode* node, RValue& result)
{
    ReadNodeObjectOrNone(result, node->parent);
}

// The direct children are gathered in sibling order, so index 0 is firstChild; grandchildren are
// not included. The vector holds borrowed pointers only for the length of this call.
RValue& GetNodeActiveTracks(VXObjectBase* self, VXObjectBase*, RValue& result, int argc, RValue** args)
{
    std::vector<TrackEvalNode*> children;
    for (TrackEvalNode* child = static_cast<TrackEvalNode*>(self)->firstChild; child; child = child->nextSibling)
        children.push_back(child);
    Sequence_ReadObjectList(result, children.data(), int32_t(children.size()), NativeAccessor_GetterIndex(argc, args));
    return result;
}

// The seven rows with Placement true are exactly the inputs of TrackEvalNode_BuildMatrix. A new
// field that feeds the matrix needs it too, or the matrix would keep the old placement after a
// write. A nullptr in the last place means the member has no setter.
const VXObjectBase::NativeVariable kEvalNodeMembers[] = {
    NodeParamRow<&TrackEvalParams::posx, 0, true>("posx"),
    NodeParamRow<&TrackEvalParams::posy, 0, true>("posy"),
    NodeParamRow<&TrackEvalParams::rotation, 0, true>("rotation"),
    NodeParamRow<&TrackEvalParams::scalex, 0, true>("scalex"),
    NodeParamRow<&TrackEvalParams::scaley, 0, true>("scaley"),
    NodeParamRow<&TrackEvalParams::xorigin, TRACK_OVERRIDE_XORIGIN, true>("xorigin"),
    NodeParamRow<&TrackEvalParams::yorigin, TRACK_OVERRIDE_YORIGIN, true>("yorigin"),
    NodeParamRow<&TrackEvalParams::gain>("gain"),
    NodeParamRow<&TrackEvalParams::pitch>("pitch"),
    NodeParamRow<&TrackEvalParams::falloff>("falloff"),
    NodeParamRow<&TrackEvalParams::imageindex, TRACK_OVERRIDE_IMAGE_INDEX>("imageindex"),
    NodeParamRow<&TrackEvalParams::imagespeed, TRACK_OVERRIDE_IMAGE_SPEED>("imagespeed"),
    {"matrix", GetNodeMatrix, SetNodeMatrix},
    {"colormultiply", GetNodeColour<&TrackEvalParams::colourMultiply>,
     SetNodeColour<&TrackEvalParams::colourMultiply, TRACK_CHANNEL_BIT_BLEND_MULTIPLY>},
    {"colourmultiply", GetNodeColour<&TrackEvalParams::colourMultiply>,
     SetNodeColour<&TrackEvalParams::colourMultiply, TRACK_CHANNEL_BIT_BLEND_MULTIPLY>},
    {"coloradd", GetNodeColour<&TrackEvalParams::colourAdd>,
     SetNodeColour<&TrackEvalParams::colourAdd, TRACK_CHANNEL_BIT_BLEND_ADD>},
    {"colouradd", GetNodeColour<&TrackEvalParams::colourAdd>,
     SetNodeColour<&TrackEvalParams::colourAdd, TRACK_CHANNEL_BIT_BLEND_ADD>},
    {"spriteIndex", GetNodeTypedInt<SEQUENCE_TRACK_GRAPHIC, 0, -1>, nullptr},
    {"emitterIndex", GetNodeTypedInt<SEQUENCE_TRACK_AUDIO, 0, -1>, nullptr},
    {"soundIndex", GetNodeTypedInt<SEQUENCE_TRACK_AUDIO, 1, -1>, nullptr},
    {"instanceID", GetNodeTypedInt<SEQUENCE_TRACK_INSTANCE, 0, -4>, nullptr},
    {"sequenceID", GetNodeSequenceId, nullptr},
    {"sequence", GetNodeSequence, nullptr},
    NodeTextMetricRow<0, kNodeFrameSizeDrivenBit>("frameSizeX"),
    NodeTextMetricRow<1, kNodeFrameSizeDrivenBit>("frameSizeY"),
    NodeTextMetricRow<2, kNodeFrameSizeDrivenBit << 1>("characterSpacing"),
    NodeTextMetricRow<3, kNodeFrameSizeDrivenBit << 2>("lineSpacing"),
    NodeTextMetricRow<4, kNodeFrameSizeDrivenBit << 3>("paragraphSpacing"),
    {"track", kNodeGet<GetNodeTrack>, nullptr},
    {"parent", kNodeGet<GetNodeParent>, nullptr},
    {"activeTracks", GetNodeActiveTracks, nullptr},
};

// Handed by address to every setup call, so all nodes work with one prototype slot.
VXObjectBase* g_EvalNodePrototype = nullptr;

}  // namespace

// The row count is taken from the table itself, so adding a member needs no change here.
void TrackEvalNode_SetupPrototype(TrackEvalNode* node)
{
    node->SetupPrototype(&g_EvalNodePrototype, "SequenceEvalNode", "SequenceEvalNodePrototype", kEvalNodeMembers,
                         int(std::size(kEvalNodeMembers)));
}
