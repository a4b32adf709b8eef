// Shared fixture of the sequence tests: a writer-made game loaded as start-up
// loads it (the collector then has its global object and thread), script
// errors and console lines collected, and the sequence tables emptied and
// collected between tests.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Files/AnimCurve/AnimCurve.h"
#include "Files/AnimCurve/AnimCurve_Find.h"
#include "Files/Code/GC/GC.h"
#include "Files/Code/Value/ScriptRef.h"
#include "Files/Code/Variable/Variable_BuiltIn.h"
#include "Files/Sequence/KeyframeStore.h"
#include "Files/Sequence/SequenceManager.h"
#include "tests/support/DataFileTestSupport.h"
#include "tests/support/ScriptTestSupport.h"
#include "tests/support/TestValues.h"
#include "tests/support/WorldTestSupport.h"
#include "tools/gamedata/Samples.h"

// A full collection with its freeing finished.
inline void CollectAll()
{
    GC_Collect(GC_LOAD_GENERATION);
    GC_WaitForThread();
}

// Forgets the earlier load before the fixture's error capture is installed.
struct SequenceLoaderReset {
    SequenceLoaderReset() { ResetLoaderState(); }
};

class SequenceTest : public ::testing::Test, private SequenceLoaderReset {
protected:
    void SetUp() override
    {
        GameData_SetExitFunction(ThrowInsteadOfExit);
        Load(lxdata::MinimalGame());
    }

    void TearDown() override
    {
        Sequence_FreeAll();
        GC_SetThreadedFreeing(true);
        if (g_pGlobalObject)
            CollectAll();
        ResetLoaderState();
        image.reset();
        GameData_SetExitFunction(nullptr);
    }

    // A fresh load of the bytes; the tables start empty.
    void Load(const std::vector<uint8_t>& bytes)
    {
        Sequence_FreeAll();
        ResetLoaderState();
        image = std::make_unique<LoadedImage>(bytes);
        ASSERT_TRUE(LoadImage(*image));
        errors.reset();
        errors = std::make_unique<ErrorCapture>();
    }

    std::unique_ptr<LoadedImage> image;
    ConsoleCapture consoles;
    std::unique_ptr<ErrorCapture> errors;
};

// The member's slot id, as the struct prototypes name their members.
inline int32_t MemberSlot(const char* name)
{
    const int32_t builtin = Variable_BuiltIn_Find(name);
    return builtin >= 0 ? builtin : Variable_FindOrAllocSlot(nullptr, name);
}

// A script read of a member, with an array index or without.
inline Val ReadMember(VXObjectBase* object, const char* name, int32_t index = ARRAY_INDEX_NO_INDEX)
{
    Val out;
    RValue_GetIndexed(&out.v, object->GetMemberForWrite(MemberSlot(name)), object, index, false, false);
    return out;
}

// A script write of a member, with an array index or without.
inline void WriteMember(VXObjectBase* object, const char* name, const Val& value, int32_t index = ARRAY_INDEX_NO_INDEX)
{
    RValue_StoreElement(object->GetMemberForWrite(MemberSlot(name)), &value.v, object, index);
}

inline CAnimCurveChannel* NewChannel(int32_t type, int32_t iterations, const std::vector<std::pair<float, float>>& xy)
{
    auto* channel = new CAnimCurveChannel();
    channel->type = type;
    channel->iterations = iterations;
    std::vector<CCurvePoint*> points;
    for (const auto& [x, y] : xy) {
        points.push_back(new CCurvePoint());
        points.back()->posx = x;
        points.back()->value = y;
    }
    channel->SetPoints(points.data(), int32_t(points.size()));
    return channel;
}

// Reachable from the global object, so that a collection keeps it.
inline void Keep(VXObjectBase* object)
{
    static int s_kept = 0;
    g_pGlobalObject->AddObject(("kept" + std::to_string(s_kept++)).c_str(), object, 0);
}

// Whether the collector has freed what a weak reference pointed at.
class Watched {
public:
    explicit Watched(VXObjectBase* target) : m_weak(WeakRef_Create(target)) { Keep(m_weak); }
    bool Freed() const { return m_weak->target == nullptr; }

private:
    CWeakRef* m_weak;
};

// Run once with the collector thread freeing and once with the main thread.
class SequenceRelease : public SequenceTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        SequenceTest::SetUp();
        GC_SetThreadedFreeing(GetParam());
    }
};

inline std::string FreeingThreadName(const ::testing::TestParamInfo<bool>& info)
{
    return info.param ? "OnTheCollectorThread" : "OnTheMainThread";
}

// A keyframe as a test adds it.
struct KeyframeDesc {
    float frame;
    float length;
    bool stretch = false;
    bool disabled = false;
};

// Adds the keyframe with one new key under channel 0; null when refused.
template <typename T>
Keyframe<T>* AddKeyframeWithKey(CKeyFrameStore<T>* store, const KeyframeDesc& desc)
{
    auto* channels = new typename Keyframe<T>::ChannelMap(1);
    channels->Insert(0, new T());
    if (!store->AddKeyframe(desc.frame, desc.length, desc.stretch, desc.disabled, channels)) {
        delete channels;
        return nullptr;
    }
    for (int32_t i = 0; i < store->count; ++i) {
        if (store->keyframes[i]->frame == desc.frame)
            return store->keyframes[i];
    }
    return nullptr;
}

template <typename T = CGraphicTrackKey>
CKeyFrameStore<T>* StoreOf(std::initializer_list<KeyframeDesc> descs)
{
    auto* store = new CKeyFrameStore<T>();
    for (const KeyframeDesc& desc : descs)
        AddKeyframeWithKey(store, desc);
    return store;
}

// The frames of the store's keyframes, in store order.
template <typename T>
std::vector<float> FramesOf(const CKeyFrameStore<T>* store)
{
    std::vector<float> frames;
    for (int32_t i = 0; i < store->count; ++i)
        frames.push_back(store->keyframes[i]->frame);
    return frames;
}

// The objects an array value refers to.
inline std::vector<VXObjectBase*> ObjectsOf(const Val& value)
{
    std::vector<VXObjectBase*> objects;
    if (value.Kind() != VALUE_ARRAY)
        return objects;
    for (int32_t i = 0; i < Array_GetLength(value.v.arr); ++i)
        objects.push_back(Array_GetItemPtr(value.v.arr, i)->obj);
    return objects;
}

// The numbers of an array value's elements.
inline std::vector<double> RealsOf(const Val& value)
{
    std::vector<double> reals;
    if (value.Kind() != VALUE_ARRAY)
        return reals;
    for (int32_t i = 0; i < Array_GetLength(value.v.arr); ++i)
        reals.push_back(RValue_GetReal(Array_GetItemPtr(value.v.arr, i)));
    return reals;
}
