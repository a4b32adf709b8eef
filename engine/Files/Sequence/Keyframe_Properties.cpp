// The script face of keyframe stores and keyframes: the store's "keyframes"
// member and the "SequenceKeyframe" prototype, each member a native accessor.
#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

#include "Files/Code/GC/GC.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Files/Sequence/KeyframeStore.h"
#include "Files/Sequence/Sequence_Values.h"

namespace {

// Calls visit with the store as the store of its key class.
template <typename Visit>
void VisitStore(IKeyframeStore* store, Visit&& visit)
{
#define SEQUENCE_VISIT_STORE(T)                                                                                        \
    if (auto* typed = dynamic_cast<CKeyFrameStore<T>*>(store)) {                                                       \
        visit(typed);                                                                                                  \
        return;                                                                                                        \
    }
    // Expands to one cast per key class, and the return after a match ends the chain. A store of
    // none of them leaves visit uncalled, without an error. The visitor is compiled for each
    // class, so its body must fit them all.
    SEQUENCE_KEY_CLASSES(SEQUENCE_VISIT_STORE)
#undef SEQUENCE_VISIT_STORE
}

// Calls visit with the keyframe as the keyframe of its key class.
template <typename Visit>
void VisitKeyframe(CKeyframeBase* keyframe, Visit&& visit)
{
#define SEQUENCE_VISIT_KEYFRAME(T)                                                                                     \
    if (auto* typed = dynamic_cast<Keyframe<T>*>(keyframe)) {                                                          \
        visit(typed);                                                                                                  \
        return;                                                                                                        \
    }
    // A null keyframe fails each cast, so visit is not called for it either.
    SEQUENCE_KEY_CLASSES(SEQUENCE_VISIT_KEYFRAME)
#undef SEQUENCE_VISIT_KEYFRAME
}

// A keyframe of another key class would have its keys read as the store's
// class, so only the store's own are taken.
template <typename T>
void WriteStoreKeyframes(CKeyFrameStore<T>* store, const RefDynamicArrayOfRValue* array)
{
    // Collected in full before the store is touched, so a bad element anywhere in the array leaves
    // the old keyframes in place. An array of length 0 passes and empties the store.
    std::vector<Keyframe<T>*> list;
    for (int32_t i = 0; i < array->length; ++i) {
        // An array with a length but no items yields null here and takes the same error path as an
        // element of the wrong class.
        auto* keyframe = array->items
            ? dynamic_cast<Keyframe<T>*>(Sequence_ListElement(&array->items[i], OBJECT_KIND_KEYFRAME))
            : nullptr;
        if (!keyframe) {
            Error_Print("Invalid value found in keyframe array passed to keyframes property");
            return;
        }
        list.push_back(keyframe);
    }
    // A failed growth is reported by the allocator and changes nothing.
    store->ReplaceKeyframes(list.data(), int32_t(list.size()));
}

CKeyframeBase* AsKeyframeBase(VXObjectBase* self)
{
    // Unchecked: it relies on self being a keyframe, the type whose prototype the rows below are
    // given to.
    return static_cast<CKeyframeBase*>(self);
}

// The field is a template argument, so each row of the table gets its own plain function and no
// field has to be looked up at run time.
template <float CKeyframeBase::*Field>
void GetKeyframeFloat(CKeyframeBase* keyframe, RValue& result)
{
    Result_SetReal(result, double(keyframe->*Field));
}

template <float CKeyframeBase::*Field>
void SetKeyframeFloat(CKeyframeBase* keyframe, const RValue* value)
{
    // Narrows the script's double to float, so 0.1 reads back as about 0.1000000015.
    keyframe->*Field = float(NativeAccessor_Real(value));
}

template <bool CKeyframeBase::*Field>
void GetKeyframeFlag(CKeyframeBase* keyframe, RValue& result)
{
    // Flags reach the script as the numbers 1 and 0, while a write accepts whatever RValue_GetBool
    // can turn into a bool.
    Result_SetReal(result, keyframe->*Field ? 1.0 : 0.0);
}

template <bool CKeyframeBase::*Field>
void SetKeyframeFlag(CKeyframeBase* keyframe, const RValue* value)
{
    keyframe->*Field = RValue_GetBool(value);
}

// Whole: the keys sorted by channel. At an index: the key in the order of
// the channel map's slots.
template <typename T>
void ReadKeyframeChannels(Keyframe<T>* keyframe, RValue& result, int32_t index)
{
    // Channel numbers are copied beside the keys so that the sort can use them without disturbing
    // the map.
    std::vector<std::pair<int32_t, T*>> entries;
    for (const auto& entry : *keyframe->channels)
        entries.emplace_back(entry.key, entry.value);
    // With slots holding channels 3, 0 and 1, a whole read gives the keys of 0, 1 and 3, but index
    // 0 gives the key of channel 3. An index is thus a slot position, not a channel number.
    if (index == ARRAY_INDEX_NO_INDEX)
        std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<T*> keys;
    for (const auto& entry : entries)
        keys.push_back(entry.second);
    Sequence_ReadObjectList(result, keys.data(), int32_t(keys.size()), index);
}

RValue& GetKeyframeChannels(VXObjectBase* self, VXObjectBase*, RValue& result, int argc, RValue** args)
{
    const int32_t index = NativeAccessor_GetterIndex(argc, args);
    VisitKeyframe(AsKeyframeBase(self), [&](auto* keyframe) { ReadKeyframeChannels(keyframe, result, index); });
    return result;
}

// Each key goes under its own channel, a later one replacing an earlier.
// Keys of another class would be read as the keyframe's class, so only its
// own are taken.
template <typename T>
void WriteKeyframeChannels(Keyframe<T>* keyframe, const RefDynamicArrayOfRValue* array)
{
    // The loop below reads items without a check of its own, so a length without items has to stop
    // here. An empty array goes on and clears the map.
    if (array->length > 0 && !array->items) {
        Error_Print("Invalid array passed to channels property");
        return;
    }
    std::vector<T*> keys;
    for (int32_t i = 0; i < array->length; ++i) {
        auto* key = dynamic_cast<T*>(Sequence_ListElement(&array->items[i], OBJECT_KIND_TRACK_KEY));
        if (!key) {
            Error_Print("Entry %d in array passed to channels property is not an keyframe channel", i);
            return;
        }
        keys.push_back(key);
    }
    // Reached once each entry has proved to be a key of this class, so a refused array leaves the
    // old channels as they were.
    keyframe->channels->Clear();
    for (T* key : keys) {
        // The key's own channel decides where it goes, not its place in the array: keys of
        // channels 2, 0 and 2 leave two entries, with the third key under 2.
        keyframe->channels->Insert(key->channel, key);
        GC_WriteBarrier(keyframe, key);
    }
}

RValue& SetKeyframeChannels(VXObjectBase* self, VXObjectBase*, RValue& result, int, RValue** args)
{
    // Writing through an index is turned away; a script changes the list by assigning a whole
    // array.
    if (Sequence_RefuseListIndex(args, "channels"))
        return result;
    // A value that yields no array leaves the keyframe untouched.
    if (const RefDynamicArrayOfRValue* array = Sequence_ListArray(args[0]))
        VisitKeyframe(AsKeyframeBase(self), [&](auto* keyframe) { WriteKeyframeChannels(keyframe, array); });
    return result;
}

// Wraps a typed reader in the signature the script engine calls, so that the readers above deal
// with a keyframe and a result alone.
template <void (*Read)(CKeyframeBase*, RValue&)>
constexpr CompiledScriptFunction kKeyframeGet = NativeAccessor_Get<CKeyframeBase, Read>;
template <void (*Write)(CKeyframeBase*, const RValue*)>
constexpr CompiledScriptFunction kKeyframeSet = NativeAccessor_Set<CKeyframeBase, Write>;

// Each row is a name, a getter and a setter. The channels row names its functions directly because
// its getter needs the script arguments for an index, which the wrapped readers are not given.
const VXObjectBase::NativeVariable kKeyframeRows[] = {
    {"frame", kKeyframeGet<GetKeyframeFloat<&CKeyframeBase::frame>>,
     kKeyframeSet<SetKeyframeFloat<&CKeyframeBase::frame>>},
    {"length", kKeyframeGet<GetKeyframeFloat<&CKeyframeBase::length>>,
     kKeyframeSet<SetKeyframeFloat<&CKeyframeBase::length>>},
    {"stretch", kKeyframeGet<GetKeyframeFlag<&CKeyframeBase::stretch>>,
     kKeyframeSet<SetKeyframeFlag<&CKeyframeBase::stretch>>},
    {"disabled", kKeyframeGet<GetKeyframeFlag<&CKeyframeBase::disabled>>,
     kKeyframeSet<SetKeyframeFlag<&CKeyframeBase::disabled>>},
    {"channels", GetKeyframeChannels, SetKeyframeChannels},
};

// One pointer shared by keyframes of all key classes, which works because the rows take a
// CKeyframeBase and find the key class themselves where they need it.
VXObjectBase* g_KeyframePrototype = nullptr;

RValue& GetStoreKeyframes(VXObjectBase* self, VXObjectBase*, RValue& result, int argc, RValue** args)
{
    // The cast to IKeyframeStore is unchecked; the accessor is registered by
    // KeyframeStore_SetupStruct, which is handed a store.
    KeyframeStore_ReadKeyframes(static_cast<IKeyframeStore*>(self), result, NativeAccessor_GetterIndex(argc, args));
    return result;
}

RValue& SetStoreKeyframes(VXObjectBase* self, VXObjectBase*, RValue& result, int, RValue** args)
{
    if (!Sequence_RefuseListIndex(args, "keyframes"))
        KeyframeStore_WriteKeyframes(static_cast<IKeyframeStore*>(self), args[0]);
    return result;
}

}  // namespace

void KeyframeStore_ReadKeyframes(IKeyframeStore* store, RValue& result, int32_t index)
{
    // The store's own array is passed, with no copy made here, and at an index the position is the
    // place in the store's order. An empty store passes a count of 0 and possibly a null array.
    VisitStore(store, [&](auto* typed) { Sequence_ReadObjectList(result, typed->keyframes, typed->count, index); });
}

void KeyframeStore_WriteKeyframes(IKeyframeStore* store, const RValue* value)
{
    // The value is checked to be an array before the key class is looked up, so anything else ends
    // here with the store as it was.
    if (const RefDynamicArrayOfRValue* array = Sequence_ListArray(value))
        VisitStore(store, [&](auto* typed) { WriteStoreKeyframes(typed, array); });
}

void KeyframeStore_SetupStruct(IKeyframeStore* store)
{
    store->SetupAsStruct();
    static constexpr const char* kStoreClass = "SequenceKeyframeStore";
    store->className = kStoreClass;
    // The member is added to each store itself, whereas keyframes get theirs through the shared
    // prototype. The class name is the same string as className above, so the two must change
    // together.
    store->AddObject("keyframes", Property_CreateForClass(nullptr, GetStoreKeyframes, SetStoreKeyframes, kStoreClass),
                     SEQUENCE_OWN_MEMBER_FLAGS);
}

void Keyframe_SetupPrototype(CKeyframeBase* keyframe)
{
    // The row count comes from the table, so a new member needs just a new row.
    keyframe->SetupPrototype(&g_KeyframePrototype, "SequenceKeyframe", "SequenceKeyframePrototype", kKeyframeRows,
                             int(std::size(kKeyframeRows)));
}
