// The script face of curves, channels and points: the "AnimationCurve",
// "AnimationCurveChannel" and "CurvePoint" classes and their members.
#include <iterator>
#include <vector>

#include "Files/AnimCurve/AnimCurve.h"
#include "Files/Code/Arguments.h"
#include "Files/Code/Result.h"
#include "Files/Code/Value/NativeAccessor.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Files/Sequence/Sequence_Values.h"
#include "Platform/ErrorPrint.h"
#include "Platform/MemoryManager.h"

namespace {

// One prototype per class, handed by address to SetupPrototype from the functions at the end,
// which the constructors call for each new object.
VXObjectBase* g_CurvePrototype = nullptr;
VXObjectBase* g_ChannelPrototype = nullptr;
VXObjectBase* g_PointPrototype = nullptr;

// The cast does not look at objectKind, so self must be a curve. The same holds for Channel and
// Point with their own classes.
CAnimCurve* Curve(VXObjectBase* self)
{
    return static_cast<CAnimCurve*>(self);
}

CAnimCurveChannel* Channel(VXObjectBase* self)
{
    return static_cast<CAnimCurveChannel*>(self);
}

CCurvePoint* Point(VXObjectBase* self)
{
    return static_cast<CCurvePoint*>(self);
}

void ReplaceName(char*& name, RValue** args)
{
    // The copy is made before the old name is freed, so the argument may even point at the old
    // text. The field owns the copy, and the destructor releases it.
    char* copy = String_Duplicate(Arg_GetString(args[0], 0));
    MemoryManager_Free(name);
    name = copy;
}

void ReadName(RValue& result, const char* name)
{
    // Whatever the result held is released before it is overwritten. A null name reads as an empty
    // string, so scripts get a string either way.
    RValue_Free(&result);
    RValue_SetString(&result, name ? name : "");
}

// The list without an index, or the entry at the index.
template <typename T>
void ReadList(RValue& result, const std::vector<T*>& list, int32_t index)
{
    // The no-index marker is tested before the range, so that it is not taken for a position.
    if (index == ARRAY_INDEX_NO_INDEX) {
        Sequence_ObjectArrayToRValue(&result, list.data(), int32_t(list.size()));
        return;
    }
    // With three entries, indices 0 to 2 pass; 3 or -1 prints the message and leaves the result as
    // it came in.
    if (index < 0 || size_t(index) >= list.size()) {
        Error_Print("Trying to access entry %d in an array with %d elements", index, int32_t(list.size()));
        return;
    }
    Result_SetObject(result, list[size_t(index)]);
}

// The objects of an array value replacing a channel or point list: false,
// after its message when there is one, when nothing may change.
template <typename T>
bool ReadReplacement(RValue** args, bool points, std::vector<T*>& out)
{
    // Lists are replaced only as a whole.
    if (NativeAccessor_SetterIndex(args) != ARRAY_INDEX_NO_INDEX) {
        Error_Print(points ? "Can't currently set an individual element of the points property"
                           : "Can't currently set an individual element of the channels property");
        return false;
    }
    const RValue* value = args[0];
    // A value that is not an array is refused without a message, and the old list stays.
    if (RValue_Kind(value) != VALUE_ARRAY || !value->arr)
        return false;
    const RefDynamicArrayOfRValue* array = value->arr;
    // An array of length 0 passes even without storage and gives an empty list, which clears the
    // property.
    if (array->length > 0 && !array->items) {
        Error_Print(points ? "Invalid array passed to points property" : "Invalid array passed to channels property");
        return false;
    }
    const int32_t kind = points ? OBJECT_KIND_ANIMCURVE_POINT : OBJECT_KIND_ANIMCURVE_CHANNEL;
    for (int32_t i = 0; i < array->length; ++i) {
        const RValue* element = &array->items[i];
        // The kind set by the constructors is what makes the cast to T below valid. If the second
        // of three entries fails, out already holds the first, but the setters return on false
        // before storing it, so the object keeps its old list.
        if (RValue_Kind(element) != VALUE_OBJECT || !element->obj || element->obj->objectKind != kind) {
            Error_Print(points ? "Entry %d in array passed to points property is not a point"
                               : "Entry %d in array passed to channels property is not an animation curve channel",
                        i);
            return false;
        }
        out.push_back(static_cast<T*>(element->obj));
    }
    return true;
}

// A curve learns of its channels' changes before it takes a new stamp.
void CurveChanged(CAnimCurve* curve)
{
    curve->HasChangedSince(curve->changeStamp);
    curve->TakeNewStamp();
}

void ChannelShapeChanged(CAnimCurveChannel* channel)
{
    // An empty cache makes NeedsRebuild answer true at once, so the next Evaluate samples again
    // with the new type, iterations or points. Nothing is sampled here, so setting several members
    // in a row costs one rebuild.
    channel->cache.clear();
    channel->TakeNewStamp();
}

RValue& GetCurveName(VXObjectBase* self, VXObjectBase*, RValue& result, int argc, RValue** args)
{
    // A name has no elements, so a given index is refused and the result is returned untouched.
    if (!NativeAccessor_RefuseIndex(NativeAccessor_GetterIndex(argc, args)))
        ReadName(result, Curve(self)->name);
    return result;
}

RValue& SetCurveName(VXObjectBase* self, VXObjectBase*, RValue& result, int, RValue** args)
{
    if (NativeAccessor_RefuseIndex(NativeAccessor_SetterIndex(args)))
        return result;
    // Renaming counts as a change to the curve and gives it a new stamp, although no channel is
    // touched.
    ReplaceName(Curve(self)->name, args);
    CurveChanged(Curve(self));
    return result;
}

RValue& GetChannels(VXObjectBase* self, VXObjectBase*, RValue& result, int argc, RValue** args)
{
    ReadList(result, Curve(self)->channels, NativeAccessor_GetterIndex(argc, args));
    return result;
}

RValue& SetChannels(VXObjectBase* self, VXObjectBase*, RValue& result, int, RValue** args)
{
    std::vector<CAnimCurveChannel*> channels;
    if (!ReadReplacement(args, false, channels))
        return result;
    // Reached only once the whole array has been checked. Channels that drop out of the list are
    // not freed here; their lifetime is the collector's.
    Curve(self)->SetChannels(channels.data(), int32_t(channels.size()));
    CurveChanged(Curve(self));
    return result;
}

RValue& GetChannelName(VXObjectBase* self, VXObjectBase*, RValue& result, int argc, RValue** args)
{
    if (!NativeAccessor_RefuseIndex(NativeAccessor_GetterIndex(argc, args)))
        ReadName(result, Channel(self)->name);
    return result;
}

RValue& SetChannelName(VXObjectBase* self, VXObjectBase*, RValue& result, int, RValue** args)
{
    if (NativeAccessor_RefuseIndex(NativeAccessor_SetterIndex(args)))
        return result;
    CAnimCurveChannel* channel = Channel(self);
    ReplaceName(channel->name, args);
    // The name does not affect the samples, but point changes still waiting must be sampled before
    // the new stamp is taken. With the channel at stamp 5 and a point changed at 7, going straight
    // to 8 would make that point look old and leave outdated samples in the cache.
    if (channel->NeedsRebuild())
        channel->RebuildCache(false, true, true);
    channel->TakeNewStamp();
    return result;
}

// The field is a template argument, so type and iterations share this getter and the setter below.
template <int32_t CAnimCurveChannel::*Field>
RValue& GetChannelNumber(VXObjectBase* self, VXObjectBase*, RValue& result, int argc, RValue** args)
{
    if (!NativeAccessor_RefuseIndex(NativeAccessor_GetterIndex(argc, args)))
        Result_SetReal(result, double(Channel(self)->*Field));
    return result;
}

template <int32_t CAnimCurveChannel::*Field>
RValue& SetChannelNumber(VXObjectBase* self, VXObjectBase*, RValue& result, int, RValue** args)
{
    if (NativeAccessor_RefuseIndex(NativeAccessor_SetterIndex(args)))
        return result;
    // The number is stored without a range check. An unknown type samples linearly; with
    // iterations of 0 or less, a smooth or bezier channel of two or more points caches only its
    // last point.
    Channel(self)->*Field = RValue_GetInt32(args[0]);
    ChannelShapeChanged(Channel(self));
    return result;
}

RValue& GetPoints(VXObjectBase* self, VXObjectBase*, RValue& result, int argc, RValue** args)
{
    ReadList(result, Channel(self)->points, NativeAccessor_GetterIndex(argc, args));
    return result;
}

RValue& SetPoints(VXObjectBase* self, VXObjectBase*, RValue& result, int, RValue** args)
{
    std::vector<CCurvePoint*> points;
    if (!ReadReplacement(args, true, points))
        return result;
    Channel(self)->SetPoints(points.data(), int32_t(points.size()));
    // SetPoints leaves the cache alone, so without this call Evaluate could go on using samples of
    // the old points.
    ChannelShapeChanged(Channel(self));
    return result;
}

template <float CCurvePoint::*Field>
RValue& GetPointNumber(VXObjectBase* self, VXObjectBase*, RValue& result, int argc, RValue** args)
{
    if (!NativeAccessor_RefuseIndex(NativeAccessor_GetterIndex(argc, args)))
        Result_SetReal(result, double(Point(self)->*Field));
    return result;
}

template <float CCurvePoint::*Field>
RValue& SetPointNumber(VXObjectBase* self, VXObjectBase*, RValue& result, int, RValue** args)
{
    if (NativeAccessor_RefuseIndex(NativeAccessor_SetterIndex(args)))
        return result;
    // Script reals are narrowed to float, so a value set as 0.1 reads back as about 0.1000000015.
    Point(self)->*Field = float(RValue_GetReal(args[0]));
    // A point does not know its channels. It only marks itself, and each channel holding it finds
    // the change when it next compares stamps in NeedsRebuild.
    Point(self)->MarkChanged();
    return result;
}

// Each row gives a script name, its getter and its setter.
const VXObjectBase::NativeVariable kCurveMembers[] = {
    {"name", GetCurveName, SetCurveName},
    {"channels", GetChannels, SetChannels},
};

const VXObjectBase::NativeVariable kChannelMembers[] = {
    {"name", GetChannelName, SetChannelName},
    {"type", GetChannelNumber<&CAnimCurveChannel::type>, SetChannelNumber<&CAnimCurveChannel::type>},
    {"iterations", GetChannelNumber<&CAnimCurveChannel::iterations>, SetChannelNumber<&CAnimCurveChannel::iterations>},
    {"points", GetPoints, SetPoints},
};

// The bezier handles have no row, so these accessors reach only the position and value.
const VXObjectBase::NativeVariable kPointMembers[] = {
    {"posx", GetPointNumber<&CCurvePoint::posx>, SetPointNumber<&CCurvePoint::posx>},
    {"value", GetPointNumber<&CCurvePoint::value>, SetPointNumber<&CCurvePoint::value>},
};

}  // namespace

// The row count comes from the table itself, so a member added there needs no change here.
void AnimCurve_SetupPrototype(CAnimCurve* curve)
{
    curve->SetupPrototype(&g_CurvePrototype, "AnimationCurve", "AnimationCurvePrototype", kCurveMembers,
                          int(std::size(kCurveMembers)));
}

void AnimCurveChannel_SetupPrototype(CAnimCurveChannel* channel)
{
    channel->SetupPrototype(&g_ChannelPrototype, "AnimationCurveChannel", "AnimationCurveChannelPrototype",
                            kChannelMembers, int(std::size(kChannelMembers)));
}

void CurvePoint_SetupPrototype(CCurvePoint* point)
{
    point->SetupPrototype(&g_PointPrototype, "CurvePoint", "CurvePointPrototype", kPointMembers,
                          int(std::size(kPointMembers)));
}
