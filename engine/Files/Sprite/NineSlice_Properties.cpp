// The script face of a nine-slice object: the "NineSlice" class with the
// margins, the enabled flag and the five tile modes as properties. The
// margins of enabled settings and the flag itself shape the boxes of the
// instances whose sprite holds them.
#include "Files/Code/Arguments.h"
#include "Files/Code/Value/Array.h"
#include "Files/Code/Value/NativeAccessor.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Files/Sprite/NineSlice.h"
#include "Files/Sprite/Sprite_Settings.h"
#include "Platform/Console.h"
#include "Platform/ErrorPrint.h"

namespace {

// Each accessor casts the script object back to its slice and works directly on the fields, so a
// write takes effect at once. The margins and the flag refuse an array index, while the tile modes
// take either one element or a whole array. A margin or tile mode write marks the slice dirty so
// that its tiles are made again. Boxes of instances are invalidated only when a margin of an
// enabled slice, or the flag itself, really changes.
VXObjectBase* g_NineSlicePrototype = nullptr;

CNineSliceData* Slice(VXObjectBase* self)
{
    return static_cast<CNineSliceData*>(self);
}

// The field is a template argument, so one body serves the four margins and each instantiation
// still has the plain getter signature the property table needs. When an index is refused, the
// result is left as it came in.
template <int32_t CNineSliceData::*Margin>
RValue& GetMargin(VXObjectBase* self, VXObjectBase*, RValue& result, int argc, RValue** args)
{
    if (!NativeAccessor_RefuseIndex(NativeAccessor_GetterIndex(argc, args)))
        RValue_SetReal(&result, double(Slice(self)->*Margin));
    return result;
}

template <int32_t CNineSliceData::*Margin>
RValue& SetMargin(VXObjectBase* self, VXObjectBase*, RValue& result, int, RValue** args)
{
    if (NativeAccessor_RefuseIndex(NativeAccessor_SetterIndex(args)))
        return result;
    CNineSliceData* slice = Slice(self);
    // The conversion comes before the old margin is read, so the comparison uses the field as it
    // stands after any script code the conversion ran.
    const int32_t margin = RValue_GetInt32(args[0]);
    const bool moved = margin != slice->*Margin;
    slice->*Margin = margin;
    slice->MarkDirty();
    // Rewriting the same margin, or changing one while the slice is disabled, leaves the boxes as
    // they are. Going from 4 to 8 on an enabled slice invalidates them.
    if (moved && slice->enabled)
        Sprite_InvalidateNineSliceBBoxes(slice);
    return result;
}

RValue& GetEnabled(VXObjectBase* self, VXObjectBase*, RValue& result, int argc, RValue** args)
{
    if (!NativeAccessor_RefuseIndex(NativeAccessor_GetterIndex(argc, args)))
        RValue_SetReal(&result, Slice(self)->enabled ? 1.0 : 0.0);
    return result;
}

RValue& SetEnabled(VXObjectBase* self, VXObjectBase*, RValue& result, int, RValue** args)
{
    if (NativeAccessor_RefuseIndex(NativeAccessor_SetterIndex(args)))
        return result;
    CNineSliceData* slice = Slice(self);
    const bool enabled = RValue_GetBool(args[0]);
    // Setting the flag to its current value ends here, which spares the instances a needless box
    // update.
    if (enabled == slice->enabled)
        return result;
    slice->enabled = enabled;
    Sprite_InvalidateNineSliceBBoxes(slice);
    return result;
}

// Negative indices are refused too, so callers must sort out ARRAY_INDEX_NO_INDEX before they ask.
bool TileIndexInRange(int32_t index)
{
    if (index >= 0 && index < NINESLICE_REGIONS)
        return true;
    Error_Print("trying to access index %d from an array with %d elements", index, NINESLICE_REGIONS);
    return false;
}

RValue& GetTileMode(VXObjectBase* self, VXObjectBase*, RValue& result, int argc, RValue** args)
{
    const int32_t index = NativeAccessor_GetterIndex(argc, args);
    if (index != ARRAY_INDEX_NO_INDEX) {
        if (TileIndexInRange(index))
            RValue_SetReal(&result, double(Slice(self)->tilemode[index]));
        return result;
    }
    // Without an index the script gets a newly built array holding copies of the modes. Changing
    // an element of that array later does not touch the slice; it has to be assigned back through
    // the setter.
    RefDynamicArrayOfRValue* array = Array_Create();
    Array_SetOwnerIfNone(array);
    Array_Resize(array, NINESLICE_REGIONS);
    for (int32_t i = 0; i < NINESLICE_REGIONS; ++i)
        RValue_SetReal(Array_GetItemPtr(array, i), double(Slice(self)->tilemode[i]));
    result.arr = array;
    result.flags = 0;
    result.kind = VALUE_ARRAY;
    return result;
}

// A value that is not an array is ignored without a message. An array longer than
// NINESLICE_REGIONS is accepted and its surplus items are not read.
void SetAllTileModes(CNineSliceData* slice, const RValue* value)
{
    if (RValue_Kind(value) != VALUE_ARRAY || !value->arr)
        return;
    const RefDynamicArrayOfRValue* array = value->arr;
    if (array->length > 0 && !array->items) {
        Error_Print("Invalid array passed to tilemode property");
        return;
    }
    // The length is checked before anything is stored, so an array that is too short leaves all
    // the modes unchanged.
    if (array->length < NINESLICE_REGIONS) {
        Error_Print("Array passed to tilemode property is too small - should have %d elements", NINESLICE_REGIONS);
        return;
    }
    // An item's valueOf may resize the array: the modes are read from copies.
    const ArgItems items(array, NINESLICE_REGIONS);
    for (int32_t i = 0; i < NINESLICE_REGIONS; ++i) {
        int32_t mode = RValue_GetInt32(&items.Values()[i]);
        // The unsigned comparison catches both ends at once: -1 becomes 4294967295, which is above
        // NINESLICE_HIDE, and so falls back to stretch just as a too large mode does.
        if (uint32_t(mode) > uint32_t(NINESLICE_HIDE)) {
            g_pDebugConsole->Output(
                "Invalid mode (%d) passed to tilemode property in nineslice, defaulting to stretch mode\n", mode);
            mode = NINESLICE_STRETCH;
        }
        slice->tilemode[i] = mode;
    }
    slice->MarkDirty();
}

RValue& SetTileMode(VXObjectBase* self, VXObjectBase*, RValue& result, int, RValue** args)
{
    const int32_t index = NativeAccessor_SetterIndex(args);
    if (index == ARRAY_INDEX_NO_INDEX) {
        SetAllTileModes(Slice(self), args[0]);
        return result;
    }
    // An index out of range has been reported by the check and changes nothing, so the slice is
    // not marked dirty either.
    if (TileIndexInRange(index)) {
        Slice(self)->tilemode[index] = RValue_GetInt32(args[0]);
        Slice(self)->MarkDirty();
    }
    return result;
}

// Each row holds the script name, the getter and the setter. The row count is taken from the array
// itself, so a new property needs only a new row.
const VXObjectBase::NativeVariable kProperties[] = {
    {"left", GetMargin<&CNineSliceData::left>, SetMargin<&CNineSliceData::left>},
    {"top", GetMargin<&CNineSliceData::top>, SetMargin<&CNineSliceData::top>},
    {"right", GetMargin<&CNineSliceData::right>, SetMargin<&CNineSliceData::right>},
    {"bottom", GetMargin<&CNineSliceData::bottom>, SetMargin<&CNineSliceData::bottom>},
    {"enabled", GetEnabled, SetEnabled},
    {"tilemode", GetTileMode, SetTileMode},
};

}  // namespace

void NineSlice_SetupPrototype(CNineSliceData* slice)
{
    slice->SetupPrototype(&g_NineSlicePrototype, "NineSlice", "NineSlicePrototype", kProperties,
                          int(std::size(kProperties)));
}
