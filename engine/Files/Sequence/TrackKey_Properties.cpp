// The script face of keys: the prototype of each key class, each member a
// native accessor.
#include <array>
#include <cmath>
#include <iterator>
#include <span>

#include "Files/AnimCurve/AnimCurve.h"
#include "Files/AnimCurve/AnimCurveManager.h"
#include "Files/Code/Arguments.h"
#include "Files/Code/GC/GC.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Files/Sequence/Sequence.h"
#include "Files/Sequence/SequenceManager.h"
#include "Files/Sequence/Sequence_Values.h"
#include "Files/Sequence/TrackKey.h"
#include "Platform/MemoryManager.h"

namespace {

// The typed reader is itself a template argument, so each member gets its own script function at
// compile time and a table row needs to hold no more than a name and two functions.
template <typename Key, void (*Read)(Key*, RValue&)>
constexpr CompiledScriptFunction kKeyGet = NativeAccessor_Get<Key, Read>;
template <typename Key, void (*Write)(Key*, const RValue*)>
constexpr CompiledScriptFunction kKeySet = NativeAccessor_Set<Key, Write>;

// The member pointer is a template argument, so this one body serves the integer members of the
// key classes. A double holds any 32-bit integer exactly.
template <typename Key, int32_t Key::*Field>
void GetKeyInt(Key* key, RValue& result)
{
    Result_SetReal(result, double(key->*Field));
}

template <typename Key, int32_t Key::*Field>
void SetKeyInt(Key* key, const RValue* value)
{
    key->*Field = RValue_GetInt32(value);
}

// An integer member: read as a real, written as an integer.
template <typename Key, int32_t Key::*Field>
constexpr VXObjectBase::NativeVariable KeyIntRow(const char* name)
{
    return {name, kKeyGet<Key, GetKeyInt<Key, Field>>, kKeySet<Key, SetKeyInt<Key, Field>>};
}

template <typename Key, bool Key::*Field>
void GetKeyFlag(Key* key, RValue& result)
{
    // Scripts see the flag as a real, 1 or 0, and the setter takes whatever converts to a boolean.
    Result_SetReal(result, key->*Field ? 1.0 : 0.0);
}

template <typename Key, bool Key::*Field>
void SetKeyFlag(Key* key, const RValue* value)
{
    key->*Field = RValue_GetBool(value);
}

template <typename Key, bool Key::*Field>
constexpr VXObjectBase::NativeVariable KeyFlagRow(const char* name)
{
    return {name, kKeyGet<Key, GetKeyFlag<Key, Field>>, kKeySet<Key, SetKeyFlag<Key, Field>>};
}

template <typename Key, char* Key::*Field>
void GetKeyText(Key* key, RValue& result)
{
    // A text that was never set is null in the key and reads as an empty string.
    Result_SetString(result, key->*Field ? key->*Field : "");
}

template <typename Key, char* Key::*Field>
void SetKeyText(Key* key, const RValue* value)
{
    // Copied before the old text is freed, so the key still holds a whole text while the value is
    // being converted.
    char* copy = String_Duplicate(Arg_GetString(value, 0));
    MemoryManager_Free(key->*Field);
    key->*Field = copy;
}

template <typename Key, char* Key::*Field>
constexpr VXObjectBase::NativeVariable KeyTextRow(const char* name)
{
    return {name, kKeyGet<Key, GetKeyText<Key, Field>>, kKeySet<Key, SetKeyText<Key, Field>>};
}

// Bound to the base class, where the member lives, so the one row can open the table of each key
// class.
constexpr VXObjectBase::NativeVariable kChannelRow = KeyIntRow<CTrackKeyBase, &CTrackKeyBase::channel>("channel");

void ClearKeyCurve(TrackKeyCurve& curve)
{
    // Back to the defaults of a key without a curve. The pointer has to go along with the flag,
    // since marking follows it without looking at the flag and would keep the old curve alive.
    curve.embedded = 0;
    curve.index = -1;
    curve.curve = nullptr;
}

// A colour word's bytes from alpha down: the top byte, then the low three.
constexpr int kKeyColourShifts[4] = {24, 0, 8, 16};

// Elements count alpha, red, green, blue. In 0xFF000080 element 0 is 255 and gives 1, element 1 is
// 128 and gives about 0.50196, and elements 2 and 3 give 0. The step through float rounds the
// quotient to single precision before it is widened again.
double KeyColourComponent(uint32_t colour, int32_t element)
{
    return double(float(double((colour >> kKeyColourShifts[element]) & 0xFFu) / 255.0));
}

// The low 8 bits of the component times 255, truncated toward zero.
uint32_t KeyColourByte(double component)
{
    // Values outside 0 to 1 wrap and aren't clamped: 0.5 gives 127.5 and so 127, 2.0 gives 510 and
    // so 254, and -1.0 gives -255, whose low 8 bits are 1.
    const double scaled = std::trunc(component * 255.0);
    // A NaN or an infinity has no integer value, so it becomes 0 before the cast. The remainder by
    // 256 likewise brings very large finite values into the range of the cast.
    if (!std::isfinite(scaled))
        return 0;
    return uint32_t(int64_t(std::fmod(scaled, 256.0))) & 0xFFu;
}

bool KeyColourIndexInRange(int32_t index)
{
    if (index >= 0 && index < 4)
        return true;
    Error_Print("trying to access index %d from an array with 4 elements", index);
    return false;
}

// [alpha, red, green, blue], or one of them at the index.
RValue& GetKeyColour(VXObjectBase* self, VXObjectBase*, RValue& result, int argc, RValue** args)
{
    const uint32_t colour = static_cast<CColorTrackKey*>(self)->colour;
    const int32_t index = NativeAccessor_GetterIndex(argc, args);
    // With an index one component is read and no array is made; a bad index prints the error and
    // leaves the result as it came in.
    if (index != ARRAY_INDEX_NO_INDEX) {
        if (KeyColourIndexInRange(index))
            Result_SetReal(result, KeyColourComponent(colour, index));
        return result;
    }
    RefDynamicArrayOfRValue* array = Array_Create();
    Array_SetOwnerIfNone(array);
    Array_Resize(array, 4);
    for (int32_t i = 0; i < 4; ++i)
        RValue_SetReal(Array_GetItemPtr(array, i), KeyColourComponent(colour, i));
    Result_SetArray(result, array);
    return result;
}

// The word of [alpha, red, green, blue]; false for any other array.
// The items are copied before any is converted: a struct item's valueOf may
// empty or free the array.
bool KeyColourFromArray(const RefDynamicArrayOfRValue* array, uint32_t* colour)
{
    // The output is touched only after this test, so a refused array leaves the caller's word as
    // it was.
    if (array->length != 4 || !array->items)
        return false;
    const ArgItems items(array, 4);
    *colour = 0;
    // Each component lands at the shift of its element. An array of 1, 0.5, 0, 0 puts 255 at bit
    // 24 and 127 at bit 0, which makes 0xFF00007F.
    for (int32_t i = 0; i < 4; ++i)
        *colour |= KeyColourByte(NativeAccessor_Real(&items.Values()[i])) << kKeyColourShifts[i];
    return true;
}

// An array sets the whole word, an index one component, any other value is
// the word itself. Each write drops the curve.
RValue& SetKeyColour(VXObjectBase* self, VXObjectBase*, RValue& result, int, RValue** args)
{
    auto* key = static_cast<CColorTrackKey*>(self);
    const RValue* value = args[0];
    const int32_t index = NativeAccessor_SetterIndex(args);
    // Works on a copy. The key's word and curve change only at the end, so the error returns below
    // leave both untouched.
    uint32_t colour = key->colour;
    if (index != ARRAY_INDEX_NO_INDEX) {
        if (!KeyColourIndexInRange(index))
            return result;
        const int shift = kKeyColourShifts[index];
        // Clears the component's byte and puts the new one in: on 0xFFFFFFFF, index 1 with value 0
        // gives 0xFFFFFF00.
        colour = (colour & ~(0xFFu << shift)) | KeyColourByte(NativeAccessor_Real(value)) << shift;
    } else if (RValue_Kind(value) == VALUE_ARRAY) {
        if (!value->arr || !KeyColourFromArray(value->arr, &colour)) {
            Error_Print("Invalid array passed to color property");
            return result;
        }
    } else {
        // Through 64 bits, so that words with the top bit set keep it.
        colour = uint32_t(RValue_GetInt64(value));
    }
    key->colour = colour;
    // The curve would otherwise go on standing beside the plain colour that was just written.
    ClearKeyCurve(key->curve);
    return result;
}

// Hands out the curve that evaluation would resolve to, so an embedded one comes before the
// table's; no curve reads as -1.
template <typename Key>
void GetKeyCurve(Key* key, RValue& result)
{
    if (CAnimCurve* curve = key->curve.Resolve())
        Result_SetObject(result, curve);
    else
        Result_SetReal(result, -1.0);
}

// A curve outside the table becomes the key's own; one in it, or the number
// of one, is kept by its index.
template <typename Key>
void SetKeyCurve(Key* key, const RValue* value)
{
    // Tries the value as a curve object first; when that yields null it is read as a number below.
    if (auto* curve = static_cast<CAnimCurve*>(Sequence_ListElement(value, OBJECT_KIND_ANIMCURVE))) {
        // Emptied first so that just one form remains. A leftover flag and pointer would win over
        // a new table index in Resolve.
        ClearKeyCurve(key->curve);
        if (curve->index == -1) {
            key->curve.embedded = 1;
            key->curve.curve = curve;
            // The key now holds a direct pointer to a collected object, so the collector has to
            // hear of it. The index form below stores no pointer.
            GC_WriteBarrier(key, curve);
        } else {
            key->curve.index = curve->index;
        }
        return;
    }
    const int32_t index = RValue_GetInt32(value);
    // Tested before anything is cleared, so a number without a curve prints the error and the key
    // keeps the curve it had.
    if (!AnimCurveManager_GetCurve(index)) {
        Error_Print("Invalid curve passed to curve property of keyframe channel");
        return;
    }
    ClearKeyCurve(key->curve);
    key->curve.index = index;
}

template <typename Key>
constexpr VXObjectBase::NativeVariable KeyCurveRow()
{
    return {"curve", kKeyGet<Key, GetKeyCurve<Key>>, kKeySet<Key, SetKeyCurve<Key>>};
}

void GetRealKeyValue(CRealTrackKey* key, RValue& result)
{
    Result_SetReal(result, double(key->value));
}

void SetRealKeyValue(CRealTrackKey* key, const RValue* value)
{
    // Stored in single precision, so a written 0.1 reads back as about 0.1000000015. A plain value
    // also drops the curve, as a colour write does.
    key->value = float(NativeAccessor_Real(value));
    ClearKeyCurve(key->curve);
}

RValue& GetKeyEvents(VXObjectBase* self, VXObjectBase*, RValue& result, int argc, RValue** args)
{
    const auto* key = static_cast<CMessageEventKey*>(self);
    const int32_t index = NativeAccessor_GetterIndex(argc, args);
    // One message for an index inside the list. Outside it, the error is printed and the result
    // stays as it came in.
    if (index != ARRAY_INDEX_NO_INDEX) {
        if (index >= 0 && index < key->messageCount)
            Result_SetString(result, key->messages[index]);
        else
            Error_Print("Trying to access entry %d in an array with %d elements", index, key->messageCount);
        return result;
    }
    RefDynamicArrayOfRValue* array = Array_Create();
    Array_SetOwnerIfNone(array);
    // Sized to the message count, so a key without messages gives an empty array, not undefined.
    Array_Resize(array, key->messageCount);
    for (int32_t i = 0; i < key->messageCount; ++i)
        RValue_SetString(Array_GetItemPtr(array, i), key->messages[i]);
    Result_SetArray(result, array);
    return result;
}

// The messages become copies of the array's strings.
RValue& SetKeyEvents(VXObjectBase* self, VXObjectBase*, RValue& result, int, RValue** args)
{
    const RefDynamicArrayOfRValue* array = nullptr;
    // A write to a single entry is refused first; the list can only be replaced as a whole.
    if (Sequence_RefuseListIndex(args, "events") || !(array = Sequence_ListArray(args[0])))
        return result;
    // An empty array gets past this test and empties the list; only one that claims entries
    // without having storage is refused.
    if (array->length > 0 && !array->items) {
        Error_Print("Invalid array passed to events property");
        return result;
    }
    // Each entry is checked before memory is taken or freed, so one bad entry leaves the old
    // messages in place. In an array of "a" and 5, entry 1 is reported and nothing changes.
    for (int32_t i = 0; i < array->length; ++i) {
        if (!RValue_Text(&array->items[i])) {
            Error_Print("Entry %d in array passed to events property is not a string", i);
            return result;
        }
    }
    // The length is widened before the multiplication, so the byte size is worked out in 64 bits.
    auto* messages = static_cast<char**>(LX_ALLOC(uint64_t(array->length) * sizeof(char*), true));
    for (int32_t i = 0; i < array->length; ++i)
        messages[i] = String_Duplicate(RValue_Text(&array->items[i]));
    auto* key = static_cast<CMessageEventKey*>(self);
    // The old texts go only once the new copies are complete, each text before the table that
    // points at it. Pointer and count are then replaced together, since the destructor frees by
    // that count.
    for (int32_t i = 0; i < key->messageCount; ++i)
        MemoryManager_Free(key->messages[i]);
    MemoryManager_Free(key->messages);
    key->messages = messages;
    key->messageCount = array->length;
    return result;
}

void GetKeySequence(CSequenceTrackKey* key, RValue& result)
{
    // The key holds just an index, so the sequence is looked up on each read, and an index without
    // a sequence reads as -1.
    if (CSequence* sequence = SequenceManager_GetSequence(key->sequenceIndex))
        Result_SetObject(result, sequence);
    else
        Result_SetReal(result, -1.0);
}

void SetKeySequence(CSequenceTrackKey* key, const RValue* value)
{
    if (auto* sequence = static_cast<CSequence*>(Sequence_ListElement(value, OBJECT_KIND_SEQUENCE))) {
        // Only the index is kept, even when a sequence object is passed, so the key gains no
        // pointer to it; marking looks the sequence up again by this index.
        key->sequenceIndex = sequence->index;
        return;
    }
    const int32_t index = RValue_GetInt32(value);
    // A number is accepted only if a sequence stands under it now; otherwise the key keeps its
    // former index.
    if (!SequenceManager_GetSequence(index)) {
        Error_Print("Invalid sequence passed to sequence property of keyframe channel");
        return;
    }
    key->sequenceIndex = index;
}

// The alignment word: horizontal in the low byte, vertical in the bits above.
void GetKeyAlignmentV(CTextTrackKey* key, RValue& result)
{
    // An alignment of 0x0201 reads as vertical 2 here and horizontal 1 in the other accessor.
    Result_SetInt32(result, key->alignment >> 8);
}

void SetKeyAlignmentV(CTextTrackKey* key, const RValue* value)
{
    // Keeps the low byte and rebuilds all above it from 8 bits of the value: with horizontal 1,
    // writing 2 gives 0x0201, and writing 258 gives the same.
    key->alignment = (key->alignment & 0xFF) | (RValue_GetInt32(value) & 0xFF) << 8;
}

void GetKeyAlignmentH(CTextTrackKey* key, RValue& result)
{
    Result_SetInt32(result, key->alignment & 0xFF);
}

void SetKeyAlignmentH(CTextTrackKey* key, const RValue* value)
{
    // Replaces the low byte alone, so the vertical part survives: 0x0201 with 0 written becomes
    // 0x0200.
    key->alignment = (key->alignment & ~0xFF) | (RValue_GetInt32(value) & 0xFF);
}

using KeyRow = VXObjectBase::NativeVariable;

// The row tables have static storage, which the spans in kKeyPrototypes depend on, as they point
// into these arrays without copying them. Each table starts with the channel row.
const KeyRow kBaseKeyRows[] = {kChannelRow};
const KeyRow kAudioKeyRows[] = {kChannelRow, KeyIntRow<CAudioTrackKey, &CAudioTrackKey::soundIndex>("soundIndex"),
                                KeyIntRow<CAudioTrackKey, &CAudioTrackKey::emitterIndex>("emitterIndex"),
                                KeyIntRow<CAudioTrackKey, &CAudioTrackKey::playbackMode>("playbackMode")};
const KeyRow kBoolKeyRows[] = {kChannelRow, KeyFlagRow<CBoolTrackKey, &CBoolTrackKey::value>("value")};
// "color" and "colour" are one member under two names.
const KeyRow kColourKeyRows[] = {kChannelRow,
                                 {"color", GetKeyColour, SetKeyColour},
                                 {"colour", GetKeyColour, SetKeyColour},
                                 KeyCurveRow<CColorTrackKey>()};
const KeyRow kGraphicKeyRows[] = {kChannelRow,
                                  KeyIntRow<CGraphicTrackKey, &CGraphicTrackKey::spriteIndex>("spriteIndex")};
const KeyRow kInstanceKeyRows[] = {kChannelRow,
                                   KeyIntRow<CInstanceTrackKey, &CInstanceTrackKey::objectIndex>("objectIndex")};
const KeyRow kMessageKeyRows[] = {kChannelRow, {"events", GetKeyEvents, SetKeyEvents}};
// The value has accessors of its own and not a plain field row, because writing it also has to
// clear the curve.
const KeyRow kRealKeyRows[] = {
    kChannelRow,
    {"value", kKeyGet<CRealTrackKey, GetRealKeyValue>, kKeySet<CRealTrackKey, SetRealKeyValue>},
    KeyCurveRow<CRealTrackKey>()};
const KeyRow kSequenceKeyRows[] = {
    kChannelRow, {"sequence", kKeyGet<CSequenceTrackKey, GetKeySequence>, kKeySet<CSequenceTrackKey, SetKeySequence>}};
const KeyRow kSpriteFramesKeyRows[] = {
    kChannelRow, KeyIntRow<CSpriteFramesTrackKey, &CSpriteFramesTrackKey::imageIndex>("imageIndex")};
const KeyRow kStringKeyRows[] = {kChannelRow, KeyTextRow<CStringTrackKey, &CStringTrackKey::value>("value")};
// Two of these rows, alignmentV and alignmentH, read and write parts of the same field.
const KeyRow kTextKeyRows[] = {
    kChannelRow,
    KeyTextRow<CTextTrackKey, &CTextTrackKey::text>("text"),
    KeyFlagRow<CTextTrackKey, &CTextTrackKey::wrap>("wrap"),
    {"alignmentV", kKeyGet<CTextTrackKey, GetKeyAlignmentV>, kKeySet<CTextTrackKey, SetKeyAlignmentV>},
    {"alignmentH", kKeyGet<CTextTrackKey, GetKeyAlignmentH>, kKeySet<CTextTrackKey, SetKeyAlignmentH>},
    KeyIntRow<CTextTrackKey, &CTextTrackKey::fontIndex>("fontIndex"),
};

// What a key class shows to scripts: the name of its objects, the name of their prototype and the
// native members.
struct KeyPrototype {
    const char* className;
    const char* prototypeName;
    std::span<const KeyRow> rows;
};

// In the order of TrackKeyPrototype.
const KeyPrototype kKeyPrototypes[] = {
    {"SequenceKeyframeData", "SequenceKeyframeDataPrototype", kBaseKeyRows},
    {"SequenceAudioKeyframeData", "SequenceAudioKeyframeDataPrototype", kAudioKeyRows},
    {"SequenceBoolKeyframeData", "SequenceBoolKeyframeDataPrototype", kBoolKeyRows},
    {"SequenceColourKeyframeData", "SequenceColourKeyframeDataPrototype", kColourKeyRows},
    {"SequenceGraphicKeyframeData", "SequenceGraphicKeyframeDataPrototype", kGraphicKeyRows},
    {"SequenceInstanceKeyframeData", "SequenceInstanceKeyframeDataPrototype", kInstanceKeyRows},
    {"SequenceMessageEventKeyframeData", "SequenceMessageEventKeyframeDataPrototype", kMessageKeyRows},
    {"SequenceRealKeyframeData", "SequenceRealKeyframeDataPrototype", kRealKeyRows},
    {"SequenceSequenceKeyframeData", "SequenceSequenceKeyframeDataPrototype", kSequenceKeyRows},
    {"SequenceSpriteFramesKeyframeData", "SequenceSpriteFramesKeyframeDataPrototype", kSpriteFramesKeyRows},
    {"SequenceStringKeyframeData", "SequenceStringKeyframeDataPrototype", kStringKeyRows},
    {"SequenceTextKeyframeData", "SequenceTextKeyframeDataPrototype", kTextKeyRows},
};

// One slot for each entry above, null at the start. Setup is given the slot's address, so keys of
// one class share the prototype kept there.
std::array<VXObjectBase*, std::size(kKeyPrototypes)> g_KeyPrototypes{};

}  // namespace

void TrackKey_SetupPrototype(CTrackKeyBase* key, TrackKeyPrototype prototype)
{
    // The enum value indexes both tables with no range check, so a new enumerator needs its entry
    // at the same position. Real is 7 and finds the eighth entry, SequenceRealKeyframeData. Moment
    // keys come here with Base and so share slot 0.
    const auto which = size_t(prototype);
    const KeyPrototype& made = kKeyPrototypes[which];
    key->SetupPrototype(&g_KeyPrototypes[which], made.className, made.prototypeName, made.rows.data(),
                        int(made.rows.size()));
}
