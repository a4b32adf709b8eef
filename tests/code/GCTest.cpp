#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "Files/Code/GC/GC.h"
#include "Files/Code/GC/GC_Internal.h"
#include "Files/Code/VM/RunState.h"
#include "Files/Code/Value/Array.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Files/Code/Value/ScriptRef.h"
#include "Files/Code/Value/VXObjectBase.h"
#include "Files/Code/Variable/Variable_Names.h"
#include "Platform/Bucket.h"
#include "tests/code/ScriptValues.h"
#include "tests/support/GlobalRoots.h"
#include "tests/support/TestConsole.h"
#include "tests/support/ThreadShortage.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

using namespace scripttest;

constexpr int kFillerCount = 2000;

bool InTable(const VXObjectBase* object)
{
    for (int32_t i = 0; i < g_GC.table.capacity; ++i) {
        if (g_GC.table.objects[i] == object)
            return true;
    }
    return false;
}

std::unordered_set<const VXObjectBase*> TableObjects()
{
    std::unordered_set<const VXObjectBase*> objects;
    for (int32_t i = 0; i < g_GC.table.capacity; ++i) {
        if (g_GC.table.objects[i])
            objects.insert(g_GC.table.objects[i]);
    }
    return objects;
}

// Remembered-set entries left by other tests' objects that no longer exist.
void ForgetStaleRememberedEntries()
{
    const auto live = TableObjects();
    for (GCGeneration& record : g_GC.generations) {
        std::vector<VXObjectBase*> stale;
        for (auto& entry : *record.remembered) {
            if (!live.count(entry.key))
                stale.push_back(entry.key);
        }
        for (VXObjectBase* object : stale)
            record.remembered->Remove(object);
    }
}

// After GC_Reset emptied the remembered sets, the objects made before it
// stay safe from collections of their generations.
void RememberEveryObject()
{
    for (int32_t i = 0; i < g_GC.table.capacity; ++i) {
        if (VXObjectBase* object = g_GC.table.objects[i])
            GC_WriteBarrier(g_pGlobalObject, object);
    }
    InstallGlobalObject();
}

VXObjectBase* NewStruct()
{
    VXObjectBase* object = VXObjectBase_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    object->SetupAsStruct();
    return object;
}

VXObjectBase* NewMethod(CompiledScriptFunction function)
{
    RValue value;
    RValue_NewMethod(&value, function, nullptr);
    return value.obj;
}

RValue StringValue(const char* text)
{
    RValue value;
    RValue_SetUndefined(&value);
    RValue_SetString(&value, text);
    return value;
}

RValue RealValue(double real)
{
    RValue value;
    RValue_SetReal(&value, real);
    return value;
}

// A value that owns one reference to the array, as StringValue owns its string.
RValue ArrayValue(RefDynamicArrayOfRValue* array)
{
    Array_AddRef(array);
    RValue value;
    value.arr = array;
    value.flags = 0;
    value.kind = VALUE_ARRAY;
    return value;
}

// Stores an owning copy of the value as a member and drops the value's own reference.
void SetMember(VXObjectBase* object, const char* name, RValue value)
{
    object->AddRValue(name, &value, 0);
    RValue_Free(&value);
}

void Append(RefDynamicArrayOfRValue* array, RValue value)
{
    const int32_t at = array->length;
    Array_Resize(array, at + 1);
    GCRootScope root(array);
    RValue_CopyIntoObject(&array->items[at], &value);
    RValue_Free(&value);
}

// An array without references: those of the values made from it count.
RefDynamicArrayOfRValue* NewArray()
{
    RefDynamicArrayOfRValue* array = Array_Create();
    Array_Release(array);
    return array;
}

const RValue* WeakTarget(CWeakRef* weakRef)
{
    return weakRef->GetMemberForRead(Variable_FindOrAllocSlot(nullptr, "ref"));
}

// Collects until the running cycle is over.
void FinishCycle()
{
    for (int step = 0; step < 100000 && g_GC.cycleInProgress; ++step)
        GC_Collect(-1);
}

// Collections start from a clean table: what earlier tests left is collected
// first, and what a test keeps goes into members of the global object.
class GCTest : public testing::Test {
protected:
    void SetUp() override
    {
        g_MainLoopRunning = false;
        GC_SetStressMode(GC_STRESS_OFF);
        GC_Enable(true);
        GC_SetTargetFrameTime(100);
        GC_SetThreadedFreeing(true);
        ForgetStaleRememberedEntries();
        InstallGlobalObject();
        Collect(GC_LOAD_GENERATION);
        g_GC.nextGeneration = 0;
    }

    void TearDown() override
    {
        for (const std::string& name : m_kept)
            g_pGlobalObject->AddReal(name.c_str(), 0, 0);
        GC_SetEngineRoot(GC_ROOT_DEBUGGER_WATCH, nullptr);
        GC_SetStressMode(GC_STRESS_OFF);
        GC_SetTargetFrameTime(100);
        g_MainLoopRunning = false;
        if (g_GC.cycleInProgress)
            Collect(0);
        GC_WaitForThread();
        GC_ForgetAddresses();
    }

    // A collection of the generation to completion, its freeing finished.
    static void Collect(int32_t generation)
    {
        GC_Collect(generation);
        GC_WaitForThread();
    }

    // Reachable from the global object until the test ends.
    void Keep(VXObjectBase* object)
    {
        m_kept.push_back("kept" + std::to_string(m_kept.size()));
        g_pGlobalObject->AddObject(m_kept.back().c_str(), object, 0);
    }

    // A struct kept alive that reaches kFillerCount more, so that marking
    // takes many steps under a small budget.
    void KeepFillers()
    {
        VXObjectBase* holder = NewStruct();
        RefDynamicArrayOfRValue* fillers = NewArray();
        for (int i = 0; i < kFillerCount; ++i)
            Append(fillers, ObjectValue(NewStruct()));
        SetMember(holder, "fillers", ArrayValue(fillers));
        Keep(holder);
    }

    std::vector<std::string> m_kept;
};

// How dead objects are freed: on this thread, by the collector thread, or
// handed over with no thread running (freed here when the batch is awaited),
// also because the process could make no thread for the collector.
enum class Freeing { Here, Thread, ThreadNotStarted, ThreadRefused };

class GCFreeingTest : public GCTest, public testing::WithParamInterface<Freeing> {
protected:
    void SetUp() override
    {
        GCTest::SetUp();
        GC_SetThreadedFreeing(GetParam() != Freeing::Here);
        if (GetParam() == Freeing::Thread)
            GC_StartThread();
        if (GetParam() != Freeing::ThreadRefused)
            return;
        TestConsole errors{g_pErrorConsole};
        {
            threadtest::ThreadShortage shortage;
            GC_StartThread();
        }
        EXPECT_EQ(errors.Take(), "Unable to start the GC Thread; dead objects are freed on the main thread\n");
    }

    void TearDown() override
    {
        GCTest::TearDown();
        GC_StopThread();
        GC_SetThreadedFreeing(true);
    }
};

RValue& NoOp(VXObjectBase*, VXObjectBase*, RValue& result, int, RValue**)
{
    return result;
}

TEST_P(GCFreeingTest, UnreachableObjectsAreFreedAndReachableOnesSurvive)
{
    VXObjectBase* kept = NewStruct();
    RefDynamicArrayOfRValue* keptArray = NewArray();
    VXObjectBase* element = NewStruct();
    RefDynamicArrayOfRValue* nested = NewArray();
    Append(nested, StringValue("nested"));
    Append(keptArray, ObjectValue(element));
    Append(keptArray, StringValue("kept"));
    Append(keptArray, ArrayValue(nested));
    SetMember(kept, "array", ArrayValue(keptArray));
    VXObjectBase* method = NewMethod(NoOp);
    SetMember(kept, "method", ObjectValue(method));
    CWeakRef* liveWeak = WeakRef_Create(element);
    SetMember(kept, "liveWeak", ObjectValue(liveWeak));
    Keep(kept);

    // Dead: a cycle of two structs holding strings, arrays and a method, a
    // weak reference and a container of their own; a kept weak reference
    // watches the first.
    VXObjectBase* dead = NewStruct();
    VXObjectBase* partner = NewStruct();
    RefDynamicArrayOfRValue* deadArray = NewArray();
    RefDynamicArrayOfRValue* deadInner = NewArray();
    Append(deadInner, StringValue("inner"));
    Append(deadInner, ObjectValue(dead));
    Append(deadArray, ArrayValue(deadInner));
    Append(deadArray, StringValue("element"));
    SetMember(dead, "text", StringValue("member"));
    SetMember(dead, "array", ArrayValue(deadArray));
    SetMember(dead, "partner", ObjectValue(partner));
    SetMember(partner, "back", ObjectValue(dead));
    SetMember(partner, "shared", ArrayValue(deadInner));
    SetMember(partner, "keptArray", ArrayValue(keptArray));
    VXObjectBase* deadMethod = NewMethod(NoOp);
    SetMember(dead, "method", ObjectValue(deadMethod));
    CWeakRef* deadWeak = WeakRef_Create(partner);
    SetMember(dead, "weak", ObjectValue(deadWeak));
    auto* container = new GCObjectContainer();
    container->set->Insert(dead, dead);
    CWeakRef* watcher = WeakRef_Create(dead);
    SetMember(kept, "watcher", ObjectValue(watcher));
    const int32_t keptArrayRefs = keptArray->refCount;

    Collect(0);

    for (const VXObjectBase* survivor :
         {kept, static_cast<VXObjectBase*>(keptArray), element, static_cast<VXObjectBase*>(nested), method,
          static_cast<VXObjectBase*>(liveWeak), static_cast<VXObjectBase*>(watcher)})
        EXPECT_TRUE(InTable(survivor));
    for (const VXObjectBase* freed :
         {dead, partner, static_cast<VXObjectBase*>(deadArray), static_cast<VXObjectBase*>(deadInner), deadMethod,
          static_cast<VXObjectBase*>(deadWeak), static_cast<VXObjectBase*>(container)})
        EXPECT_FALSE(InTable(freed));
    EXPECT_EQ(liveWeak->target, element);
    EXPECT_EQ(watcher->target, nullptr);
    EXPECT_EQ(keptArray->refCount, keptArrayRefs - 1);
    ASSERT_EQ(keptArray->length, 3);
    EXPECT_STREQ(RValue_Text(&keptArray->items[1]), "kept");
    EXPECT_STREQ(RValue_Text(&nested->items[0]), "nested");
}

TEST_P(GCFreeingTest, FreedObjectsAreRecycledAndTheirCellsReturned)
{
    std::vector<VXObjectBase*> dead;
    for (int i = 0; i < 50; ++i) {
        dead.push_back(NewStruct());
        SetMember(dead.back(), "text", StringValue("member"));
        SetMember(dead.back(), "number", RealValue(i));
    }
    const int64_t freeBytes = RValuePool_GetFreeBytes();

    Collect(0);

    EXPECT_GE(RValuePool_GetFreeBytes(), freeBytes + 50 * 2 * 16);
    const std::unordered_set<const VXObjectBase*> freed(dead.begin(), dead.end());
    VXObjectBase* reused = VXObjectBase_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    EXPECT_TRUE(freed.count(reused));
    EXPECT_EQ(reused->className, nullptr);
    EXPECT_EQ(reused->prototype, nullptr);
    EXPECT_EQ(reused->members ? reused->members->count : 0, 0);
}

// Objects found by address through the index of the table's addresses,
// against a walk of the table: as objects of every kind are made, kept,
// collected and freed however freeing runs (their slots compacted and
// reused) and the index grows, is dropped and made again; freed addresses,
// addresses inside objects and others are nowhere.
TEST_P(GCFreeingTest, TheIndexOfAddressesFindsWhatAWalkOfTheTableFinds)
{
    ASSERT_TRUE(GC_IndexAddresses());
    std::vector<uint64_t> asked = {0, 8, 0x1234560, ~uint64_t(0)};
    const auto check = [&asked](const char* when) {
        const auto live = TableObjects();
        for (const uint64_t address : asked) {
            const auto* object = reinterpret_cast<const VXObjectBase*>(uintptr_t(address));
            ASSERT_EQ(GC_FindLiveObject(address), live.count(object) ? object : nullptr) << when << " " << address;
        }
    };
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        for (int i = 0; i < 600; ++i) {
            VXObjectBase* made = i % 3 == 0 ? NewStruct() : i % 3 == 1 ? NewArray() : NewMethod(NoOp);
            if (i % 4 == 0)
                Keep(made);
            asked.push_back(uint64_t(uintptr_t(made)));
            asked.push_back(uint64_t(uintptr_t(made)) + 8);
        }
        check("made");
        Collect(round % GC_GENERATIONS);
        check("collected");
        if (round == 3) {
            GC_ForgetAddresses();
            check("without the index");
        }
    }
}

// Structs made and freed one by one while the index grows many times over,
// each making and freeing looked up at once (the newest, one made long
// before, the last freed, whose address a later struct may take), then all
// freed in the order made: the index answers as the table does at every
// step, while it moves from a table to one twice its size.
TEST_F(GCTest, TheIndexOfAddressesAnswersAtEveryStepAsItGrows)
{
    ASSERT_TRUE(GC_IndexAddresses());
    std::vector<VXObjectBase*> live;
    std::unordered_set<uint64_t> liveAddresses;
    uint64_t lastFreed = 0;
    const auto found = [](uint64_t address) { return GC_FindLiveObject(address) != nullptr; };
    for (int i = 0; i < 12000; ++i) {
        VXObjectBase* made = NewStruct();
        const auto address = uint64_t(uintptr_t(made));
        if (i % 3 == 2) {
            delete made;
            lastFreed = address;
        } else {
            live.push_back(made);
            liveAddresses.insert(address);
        }
        ASSERT_EQ(found(address), liveAddresses.count(address) == 1) << i;
        ASSERT_EQ(GC_FindLiveObject(uint64_t(uintptr_t(live[size_t(i * 7919) % live.size()]))),
                  live[size_t(i * 7919) % live.size()])
            << i;
        ASSERT_EQ(found(lastFreed), liveAddresses.count(lastFreed) == 1) << i;
    }
    for (size_t i = 0; i < live.size(); ++i) {
        const auto address = uint64_t(uintptr_t(live[i]));
        delete live[i];
        ASSERT_FALSE(found(address)) << i;
        if (i + 1 < live.size()) {
            ASSERT_EQ(GC_FindLiveObject(uint64_t(uintptr_t(live.back()))), live.back()) << i;
        }
    }
}

// Structs made until the index, made again for the live objects, grows to a
// table of 4,096 pages or more (it grows as a page makes it more than half
// full), then the oldest of them freed one by one while the index moves to
// the grown table, emptying pages: no struct freed is found.
TEST_F(GCTest, TheIndexOfAddressesFindsNoStructOfAPageEmptiedWhileItGrows)
{
    std::unordered_set<uint64_t> pages;
    for (int32_t i = 0; i < g_GC.table.capacity; ++i) {
        if (g_GC.table.objects[i])
            pages.insert(uint64_t(uintptr_t(g_GC.table.objects[i])) >> 12);
    }
    GC_ForgetAddresses();
    ASSERT_TRUE(GC_IndexAddresses());
    size_t capacity = 256;
    while (2 * pages.size() > capacity)
        capacity *= 2;
    std::vector<VXObjectBase*> made;
    for (bool grown = false; !grown || capacity < 4096;) {
        made.push_back(NewStruct());
        grown = pages.insert(uint64_t(uintptr_t(made.back())) >> 12).second && 2 * pages.size() > capacity;
        capacity *= grown ? 2 : 1;
    }
    // The grown table takes the old one's slots over the next changes, a few each.
    const size_t moving = capacity / 8;
    for (size_t i = 0; i < moving; ++i) {
        delete made[i];
        for (size_t k = 0; k <= i; ++k)
            ASSERT_EQ(GC_FindLiveObject(uint64_t(uintptr_t(made[k]))), nullptr) << i << " " << k;
    }
    for (size_t i = moving; i < made.size(); ++i)
        delete made[i];
}

INSTANTIATE_TEST_SUITE_P(Freeing, GCFreeingTest,
                         testing::Values(Freeing::Here, Freeing::Thread, Freeing::ThreadNotStarted,
                                         Freeing::ThreadRefused),
                         [](const testing::TestParamInfo<Freeing>& paramInfo) {
                             switch (paramInfo.param) {
                             case Freeing::Here:
                                 return "Here";
                             case Freeing::Thread:
                                 return "Thread";
                             case Freeing::ThreadRefused:
                                 return "ThreadRefused";
                             default:
                                 return "ThreadNotStarted";
                             }
                         });

TEST_F(GCTest, WeakReferenceReadsUndefinedOnceItsTargetIsCollected)
{
    VXObjectBase* target = NewStruct();
    CWeakRef* weakRef = WeakRef_Create(target);
    Keep(weakRef);
    ASSERT_EQ(RValue_Kind(WeakTarget(weakRef)), VALUE_OBJECT);
    EXPECT_EQ(WeakTarget(weakRef)->obj, target);

    Collect(0);

    EXPECT_EQ(RValue_Kind(WeakTarget(weakRef)), VALUE_UNDEFINED);
    EXPECT_TRUE(InTable(weakRef));
}

TEST_F(GCTest, RememberedObjectsSurviveYoungCollectionsUntilTheirParentsGenerationIsCollected)
{
    // A young struct held only by a generation-1 object.
    g_GC.allocationGeneration = 1;
    VXObjectBase* parent = NewStruct();
    g_GC.allocationGeneration = 0;
    Keep(parent);
    VXObjectBase* young = NewStruct();
    parent->AddObject("child", young, 0);
    Collect(0);
    Collect(0);
    EXPECT_TRUE(InTable(young));
    // Its remembered entry keeps it through young collections until the
    // parent's generation is collected.
    parent->AddReal("child", 0, 0);
    Collect(0);
    EXPECT_TRUE(InTable(young));
    Collect(1);
    EXPECT_FALSE(InTable(young));
    EXPECT_EQ(g_GC.generations[0].remembered->Find(young), nullptr);

    // Held by a generation-3 object, it moves up with its remembered entry.
    g_GC.allocationGeneration = 3;
    VXObjectBase* old = NewStruct();
    g_GC.allocationGeneration = 0;
    Keep(old);
    VXObjectBase* promoted = NewStruct();
    old->AddObject("child", promoted, 0);
    Collect(2);
    ASSERT_TRUE(InTable(promoted));
    EXPECT_EQ(promoted->generation, 1);
    EXPECT_NE(g_GC.generations[1].remembered->Find(promoted), nullptr);
    Collect(1);
    EXPECT_TRUE(InTable(promoted));
    old->AddReal("child", 0, 0);
    Collect(3);
    EXPECT_FALSE(InTable(promoted));
    EXPECT_TRUE(InTable(old));
}

TEST_F(GCTest, StoringIntoAMarkedObjectDuringIncrementalMarkingKeepsTheChild)
{
    KeepFillers();
    VXObjectBase* parent = NewStruct();
    GC_SetEngineRoot(GC_ROOT_DEBUGGER_WATCH, parent);
    VXObjectBase* child = NewStruct();
    VXObjectBase* garbage = NewStruct();
    GC_SetTargetFrameTime(0);

    GC_Collect(-1);
    ASSERT_TRUE(g_GC.cycleInProgress);
    ASSERT_EQ(parent->markEpoch, g_GC.epoch);
    ASSERT_NE(child->markEpoch, g_GC.epoch);
    parent->AddObject("child", child, 0);
    FinishCycle();
    GC_WaitForThread();

    EXPECT_TRUE(g_GC.cycleFinished);
    EXPECT_TRUE(InTable(child));
    EXPECT_FALSE(InTable(garbage));
}

// What the dispose methods of the tests saw, and where one keeps its self.
struct DisposeCalls {
    int count;
    VXObjectBase* self;
    VXObjectBase* rescuer;
};
DisposeCalls g_Dispose;

RValue& Dispose(VXObjectBase* self, VXObjectBase*, RValue& result, int, RValue**)
{
    ++g_Dispose.count;
    g_Dispose.self = self;
    if (g_Dispose.rescuer)
        g_Dispose.rescuer->AddObject("rescued", self, 0);
    return result;
}

TEST_F(GCTest, DisposeRunsOnceAndTheCycleThatRunsItFreesTheObject)
{
    g_MainLoopRunning = true;
    g_Dispose = {};
    VXObjectBase* disposable = NewStruct();
    SetMember(disposable, "@@Dispose@@", ObjectValue(NewMethod(Dispose)));
    VXObjectBase* plain = NewStruct();

    Collect(0);
    EXPECT_EQ(g_Dispose.count, 1);
    EXPECT_EQ(g_Dispose.self, disposable);
    EXPECT_FALSE(InTable(disposable));
    EXPECT_FALSE(InTable(plain));

    Collect(0);
    EXPECT_EQ(g_Dispose.count, 1);
}

TEST_F(GCTest, ADisposeMethodThatMakesItsObjectReachableAgainKeepsIt)
{
    g_MainLoopRunning = true;
    VXObjectBase* rescuer = NewStruct();
    Keep(rescuer);
    g_Dispose = {0, nullptr, rescuer};
    VXObjectBase* disposable = NewStruct();
    SetMember(disposable, "@@Dispose@@", ObjectValue(NewMethod(Dispose)));

    Collect(0);
    Collect(0);

    EXPECT_EQ(g_Dispose.count, 1);
    EXPECT_TRUE(InTable(disposable));
    EXPECT_FALSE(disposable->flags & OBJECT_FLAG_DISPOSED);
    g_Dispose = {};
}

// A game's frames, each ending with the collector's step: every frame
// drops kDroppedPerFrame structs and, unless it is the control, one struct
// numbered by the frame whose dispose method keeps every tenth in an array
// the global object holds.
constexpr int kDroppedPerFrame = 100;
constexpr int kDisposingFrames = 300;
constexpr int kKeptEvery = 10;

struct DisposingGame {
    std::vector<int> calls;
    RefDynamicArrayOfRValue* kept;
};
DisposingGame g_DisposingGame;

RValue& KeepingDispose(VXObjectBase* self, VXObjectBase*, RValue& result, int, RValue**)
{
    const int number = int(RValue_GetReal(VXObjectBase_GetMemberByName(self, "number")));
    ++g_DisposingGame.calls[size_t(number)];
    if (number % kKeptEvery == 0)
        Append(g_DisposingGame.kept, ObjectValue(self));
    return result;
}

int32_t LiveObjects()
{
    GCStats stats;
    GC_GetStats(&stats);
    int32_t live = 0;
    for (const int32_t count : stats.objectsInGeneration)
        live += count;
    return live;
}

// The most live objects over the frames after the first tenth.
int32_t MostLiveOverFrames(bool disposing)
{
    int32_t most = 0;
    for (int frame = 0; frame < kDisposingFrames; ++frame) {
        for (int i = 0; i < kDroppedPerFrame; ++i)
            SetMember(NewStruct(), "text", StringValue("dropped"));
        if (disposing) {
            VXObjectBase* object = NewStruct();
            SetMember(object, "number", RealValue(frame));
            SetMember(object, "text", StringValue("kept"));
            SetMember(object, "@@Dispose@@", ObjectValue(NewMethod(KeepingDispose)));
        }
        GC_Collect(-1);
        if (frame >= kDisposingFrames / 10)
            most = std::max(most, LiveObjects());
    }
    return most;
}

// However many dispose methods each cycle runs, it frees the dead objects:
// those without one and those whose method ran and left them dead. What a
// method kept stays whole, and no method runs twice. Freed here or handed
// over (to no thread: the counts stay exact, frame by frame).
TEST_F(GCTest, ObjectsWithDisposeMethodsDroppedEveryFrameAreFreed)
{
    g_MainLoopRunning = true;
    RefDynamicArrayOfRValue* held = NewArray();
    for (int i = 0; i < 2000; ++i)
        Append(held, ObjectValue(NewStruct()));
    SetMember(g_pGlobalObject, "held", ArrayValue(held));
    m_kept.push_back("held");
    m_kept.push_back("keptByDispose");
    for (const bool threaded : {false, true}) {
        SCOPED_TRACE(threaded);
        GC_SetThreadedFreeing(threaded);
        g_DisposingGame.calls.assign(kDisposingFrames, 0);
        g_DisposingGame.kept = NewArray();
        SetMember(g_pGlobalObject, "keptByDispose", ArrayValue(g_DisposingGame.kept));

        const int32_t control = MostLiveOverFrames(false);
        const int32_t disposing = MostLiveOverFrames(true);
        GC_RequestCollect();
        Collect(-1);

        const int32_t keptCount = kDisposingFrames / kKeptEvery;
        EXPECT_LE(control, 2 * held->length) << "the control's dropped structs are freed as the frames go";
        EXPECT_LE(disposing, 3 * control + keptCount);
        EXPECT_EQ(std::count(g_DisposingGame.calls.begin(), g_DisposingGame.calls.end(), 1), kDisposingFrames);
        ASSERT_EQ(g_DisposingGame.kept->length, keptCount);
        std::vector<double> numbers;
        for (int k = 0; k < keptCount; ++k) {
            const RValue& element = g_DisposingGame.kept->items[k];
            ASSERT_EQ(RValue_Kind(&element), VALUE_OBJECT) << k;
            numbers.push_back(RValue_GetReal(VXObjectBase_GetMemberByName(element.obj, "number")));
            EXPECT_STREQ(RValue_Text(VXObjectBase_GetMemberByName(element.obj, "text")), "kept");
            // Dropped with the next round's array, it is disposed of no more.
            element.obj->AddReal("@@Dispose@@", 0, 0);
        }
        std::sort(numbers.begin(), numbers.end());
        for (int k = 0; k < keptCount; ++k)
            EXPECT_EQ(numbers[size_t(k)], k * kKeptEvery);
    }
    GC_SetThreadedFreeing(true);
}

// Swaps two objects' table slots when needed so that first lies below second.
void PlaceBefore(VXObjectBase* first, VXObjectBase* second)
{
    if (first->tableIndex < second->tableIndex)
        return;
    std::swap(first->tableIndex, second->tableIndex);
    g_GC.table.objects[first->tableIndex] = first;
    g_GC.table.objects[second->tableIndex] = second;
}

// Freed on this thread, dead objects must not touch each other after one of
// them is gone, whatever their order in the table: arrays held by a struct
// and by each other, a method called by the "dispose" member of the struct
// holding it, and that struct as the prototype of another, whose "dispose"
// is found through it.
TEST_F(GCTest, FreeingHereReleasesWhatDeadObjectsHoldBeforeDeletingAny)
{
    GC_SetThreadedFreeing(false);
    for (const bool heldFirst : {true, false}) {
        SCOPED_TRACE(heldFirst);
        g_Dispose = {};
        RefDynamicArrayOfRValue* inner = NewArray();
        Append(inner, StringValue("inner"));
        RefDynamicArrayOfRValue* outer = NewArray();
        Append(outer, ArrayValue(inner));
        VXObjectBase* method = NewMethod(Dispose);
        VXObjectBase* holder = NewStruct();
        SetMember(holder, "array", ArrayValue(outer));
        SetMember(holder, "dispose", ObjectValue(method));
        VXObjectBase* heir = NewStruct();
        heir->prototype = holder;
        GC_WriteBarrier(heir, holder);
        if (heldFirst) {
            PlaceBefore(inner, outer);
            PlaceBefore(outer, holder);
            PlaceBefore(method, holder);
            PlaceBefore(holder, heir);
        } else {
            PlaceBefore(holder, outer);
            PlaceBefore(outer, inner);
            PlaceBefore(holder, method);
            PlaceBefore(heir, holder);
        }

        Collect(0);

        EXPECT_EQ(g_Dispose.count, 2);
        for (const VXObjectBase* freed :
             {static_cast<VXObjectBase*>(inner), static_cast<VXObjectBase*>(outer), method, holder, heir})
            EXPECT_FALSE(InTable(freed));
    }
    GC_SetThreadedFreeing(true);
}

// A "dispose" member run by a collection that frees on this thread may make
// its struct reachable again, as "@@Dispose@@" may: the struct stays.
TEST_F(GCTest, FreeingHereKeepsAStructItsDisposeMadeReachable)
{
    GC_SetThreadedFreeing(false);
    VXObjectBase* rescuer = NewStruct();
    Keep(rescuer);
    g_Dispose = {0, nullptr, rescuer};
    VXObjectBase* disposable = NewStruct();
    SetMember(disposable, "dispose", ObjectValue(NewMethod(Dispose)));
    SetMember(disposable, "text", StringValue("kept"));

    Collect(0);
    Collect(0);

    EXPECT_EQ(g_Dispose.count, 1);
    ASSERT_TRUE(InTable(disposable));
    const RValue* rescued = VXObjectBase_GetMemberByName(rescuer, "rescued");
    ASSERT_EQ(RValue_Kind(rescued), VALUE_OBJECT);
    EXPECT_STREQ(RValue_Text(VXObjectBase_GetMemberByName(rescued->obj, "text")), "kept");

    // Dead again, it is disposed of again and freed.
    rescuer->AddReal("rescued", 0, 0);
    g_Dispose.rescuer = nullptr;
    Collect(0);
    Collect(0);
    EXPECT_EQ(g_Dispose.count, 2);
    EXPECT_FALSE(InTable(disposable));
    GC_SetThreadedFreeing(true);
}

// A dispose method that collects, as the stress modes do after each event.
RValue& CollectingDispose(VXObjectBase* self, VXObjectBase*, RValue& result, int, RValue**)
{
    ++g_Dispose.count;
    g_Dispose.self = self;
    GC_Collect(GC_LOAD_GENERATION);
    return result;
}

// Dispose methods run inside a collection; one that starts another waits
// for the running one to end instead of freeing what it holds.
TEST_P(GCFreeingTest, ACollectionStartedByADisposeMethodLeavesTheRunningOneAlone)
{
    g_MainLoopRunning = true;
    g_Dispose = {};
    const char* member = GetParam() == Freeing::Here ? "dispose" : "@@Dispose@@";
    VXObjectBase* kept = NewStruct();
    SetMember(kept, "text", StringValue("kept"));
    Keep(kept);
    std::vector<VXObjectBase*> dead;
    for (int i = 0; i < 3; ++i) {
        dead.push_back(NewStruct());
        SetMember(dead.back(), member, ObjectValue(NewMethod(CollectingDispose)));
        SetMember(dead.back(), "text", StringValue("dead"));
    }

    for (int i = 0; i < 4; ++i)
        Collect(0);

    EXPECT_EQ(g_Dispose.count, 3);
    for (const VXObjectBase* object : dead)
        EXPECT_FALSE(InTable(object));
    ASSERT_TRUE(InTable(kept));
    EXPECT_STREQ(RValue_Text(VXObjectBase_GetMemberByName(kept, "text")), "kept");
}

// A dispose method that asks for a collection, as gc_collect does.
RValue& RequestingDispose(VXObjectBase*, VXObjectBase*, RValue& result, int, RValue**)
{
    ++g_Dispose.count;
    GC_RequestCollect();
    return result;
}

// What it asked for comes at the next step, generations 0 to 3, whatever
// the collection that ran it then chose.
TEST_F(GCTest, AGcCollectMadeByADisposeMethodCollectsAtTheNextStep)
{
    g_MainLoopRunning = true;
    g_Dispose = {};
    VXObjectBase* disposable = NewStruct();
    SetMember(disposable, "@@Dispose@@", ObjectValue(NewMethod(RequestingDispose)));
    g_GC.allocationGeneration = 2;
    VXObjectBase* older = NewStruct();
    g_GC.allocationGeneration = 0;

    Collect(0);
    ASSERT_EQ(g_Dispose.count, 1);
    EXPECT_TRUE(InTable(older));
    GC_Collect(-1);
    GC_WaitForThread();

    EXPECT_EQ(g_GC.lastCollected, 3);
    EXPECT_FALSE(InTable(older));
}

TEST_F(GCTest, CollectionsPromoteSurvivorsAndCompactTheTable)
{
    struct Case {
        int32_t collected;
        int32_t after[4];
    };
    const Case cases[] = {
        {0, {0, 1, 2, 3}}, {1, {0, 1, 2, 3}}, {2, {1, 1, 2, 3}}, {3, {1, 2, 2, 3}}, {4, {1, 2, 3, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.collected);
        VXObjectBase* survivors[4];
        for (int32_t g = 0; g < 4; ++g) {
            NewStruct();  // a hole to compact away
            g_GC.allocationGeneration = g;
            survivors[g] = NewStruct();
            g_GC.allocationGeneration = 0;
            Keep(survivors[g]);
        }
        int32_t first = 0x7FFFFFFF;
        int32_t last = -1;
        for (int32_t g = 0; g <= c.collected; ++g) {
            first = std::min(first, g_GC.generations[g].lowestIndex);
            last = std::max(last, g_GC.generations[g].highestIndex);
        }
        Collect(c.collected);
        for (int32_t g = 0; g < 4; ++g)
            EXPECT_EQ(survivors[g]->generation, c.after[g]);
        for (int32_t i = 0; i < g_GC.table.capacity; ++i) {
            const VXObjectBase* object = g_GC.table.objects[i];
            ASSERT_TRUE(!object || object->tableIndex == i) << i;
        }
        // Compaction leaves the collected generations' slots without holes.
        bool gap = false;
        for (int32_t i = first; c.collected >= 2 && i <= last; ++i) {
            const bool occupied = g_GC.table.objects[i] != nullptr;
            EXPECT_FALSE(gap && occupied) << "an object after a free slot, at " << i;
            gap = gap || !occupied;
        }
    }
}

TEST_F(GCTest, TheGcStateControlsTheFramesCollections)
{
    VXObjectBase* garbage = NewStruct();
    GC_Enable(false);
    GC_Collect(-1);
    EXPECT_FALSE(g_GC.cycleFinished);
    EXPECT_TRUE(InTable(garbage));
    EXPECT_FALSE(GC_IsEnabled());

    // gc_collect still runs one collection of generations 0 to 3, to completion.
    GC_RequestCollect();
    GC_Collect(-1);
    GC_WaitForThread();
    EXPECT_TRUE(g_GC.cycleFinished);
    EXPECT_EQ(g_GC.lastCollected, 3);
    EXPECT_FALSE(InTable(garbage));
    GC_Enable(true);

    GC_SetTargetFrameTime(-5);
    EXPECT_EQ(GC_GetTargetFrameTime(), 0);
    GC_SetTargetFrameTime(250);
    EXPECT_EQ(GC_GetTargetFrameTime(), 250);

    GCStats stats;
    GC_GetStats(&stats);
    EXPECT_EQ(stats.numGenerations, 5);
    EXPECT_EQ(stats.gcFrame, g_GC.frameCounter);
    EXPECT_EQ(stats.generationCollected, 3);
    EXPECT_EQ(stats.objectsTouched, g_GC.generations[3].touched);
    int32_t counted = 0;
    for (int32_t count : stats.objectsInGeneration)
        counted += count;
    EXPECT_EQ(counted, g_GC.table.liveCount);
}

TEST_F(GCTest, ResetRestartsAtGenerationZeroAndFrameZero)
{
    Collect(2);
    Collect(1);
    ASSERT_GT(g_GC.frameCounter, 0);
    g_GC.nextGeneration = 2;
    GC_Reset();
    RememberEveryObject();
    EXPECT_EQ(g_GC.frameCounter, 0);
    EXPECT_EQ(g_GC.generations[1].lastFrame, -1);

    GC_Collect(-1);
    FinishCycle();
    EXPECT_TRUE(g_GC.cycleFinished);
    EXPECT_EQ(g_GC.lastCollected, 0);
    EXPECT_EQ(g_GC.frameCounter, 1);
}

// A game's frames, each ending with the collector's step, in which the
// global object, an object of the oldest generation, takes a wave of young
// structs in place of the last one every few frames: the dead waves stay
// remembered roots of the young generation, which only a collection of the
// older ones frees. The most the table held past its start in the waves
// after the first few, without a forced collection.
int32_t MostHeldOverWaves(int32_t start)
{
    constexpr int kFramesPerWave = 20;
    std::vector<std::string> names;
    for (int i = 0; i < 1000; ++i)
        names.push_back("wave" + std::to_string(i));
    int32_t most = 0;
    for (int wave = 0; wave < 12; ++wave) {
        for (const std::string& name : names)
            g_pGlobalObject->AddObject(name.c_str(), NewStruct(), 0);
        for (int frame = 0; frame < kFramesPerWave; ++frame)
            GC_Collect(-1);
        GC_WaitForThread();
        if (wave >= 4)
            most = std::max(most, g_GC.table.liveCount - start);
    }
    for (const std::string& name : names)
        g_pGlobalObject->AddReal(name.c_str(), 0, 0);
    return most;
}

// The collector as a game starts it, whose first frames run with nothing to
// collect before the game makes its objects.
void StartAsAGame()
{
    GC_Reset();
    RememberEveryObject();
    for (int frame = 0; frame < 20; ++frame)
        GC_Collect(-1);
}

TEST_F(GCTest, WavesOfObjectsTheGlobalObjectLetsGoAreCollectedByTheFramesAlone)
{
    StartAsAGame();
    EXPECT_LE(MostHeldOverWaves(g_GC.table.liveCount), 5 * 1000);
}

// Objects that the last full collection kept and a later collection freed
// no longer count: the table's growth is weighed from what is left.
TEST_F(GCTest, WavesAreCollectedAlsoOnceACollectionFreedWhatTheLastFullOneKept)
{
    RefDynamicArrayOfRValue* kept = NewArray();
    for (int i = 0; i < 4000; ++i)
        Append(kept, ObjectValue(NewStruct()));
    SetMember(g_pGlobalObject, "many", ArrayValue(kept));
    Collect(3);
    g_pGlobalObject->AddReal("many", 0, 0);
    Collect(2);
    StartAsAGame();
    EXPECT_LE(MostHeldOverWaves(g_GC.table.liveCount), 5 * 1000);
}

// A game's frames over a heap of structs in arrays the global object
// holds, each frame making kChurnPerFrame structs that the global object
// holds for kChurnHeldFrames frames and then lets go, the frame ending with
// the collector's step at a budget of no time, so that each step does its
// minimum work: what the steps did, counted.
constexpr int kChurnPerFrame = 100;
constexpr int kChurnHeldFrames = 30;

struct HeldChurn {
    // The most objects one step took out of the table from the fourth of
    // the frames on, once the work the heap's making asked of the first
    // steps has died down.
    int32_t mostFreedInAStep = 0;
    // The objects the table held past the heap and the held churn at the end.
    int32_t deadAtEnd = 0;
};

HeldChurn RunHeldChurn(int heapArrays, int frames)
{
    StartAsAGame();
    std::vector<std::string> heap;
    for (int a = 0; a < heapArrays; ++a) {
        RefDynamicArrayOfRValue* array = NewArray();
        for (int i = 0; i < 1000; ++i)
            Append(array, ObjectValue(NewStruct()));
        heap.push_back("heap" + std::to_string(a));
        SetMember(g_pGlobalObject, heap.back().c_str(), ArrayValue(array));
    }
    std::vector<std::string> churn;
    for (int k = 0; k < kChurnHeldFrames; ++k)
        churn.push_back("churn" + std::to_string(k));
    GC_SetTargetFrameTime(0);
    const int32_t start = g_GC.table.liveCount;
    HeldChurn result;
    for (int frame = 0; frame < frames; ++frame) {
        RefDynamicArrayOfRValue* held = NewArray();
        for (int i = 0; i < kChurnPerFrame; ++i)
            Append(held, ObjectValue(NewStruct()));
        SetMember(g_pGlobalObject, churn[size_t(frame % kChurnHeldFrames)].c_str(), ArrayValue(held));
        const int32_t before = g_GC.table.liveCount;
        GC_Collect(-1);
        if (frame >= frames / 4)
            result.mostFreedInAStep = std::max(result.mostFreedInAStep, before - g_GC.table.liveCount);
    }
    GC_WaitForThread();
    result.deadAtEnd = g_GC.table.liveCount - start - kChurnHeldFrames * (kChurnPerFrame + 1);
    GC_SetTargetFrameTime(100);
    for (const std::vector<std::string>* names : {&heap, &churn}) {
        for (const std::string& name : *names)
            g_pGlobalObject->AddReal(name.c_str(), 0, 0);
    }
    // Before the next reset, which leaves what the table holds out of every
    // generation's range, never swept again.
    for (int32_t live = -1; live != g_GC.table.liveCount;) {
        live = g_GC.table.liveCount;
        GC_Collect(GC_LOAD_GENERATION);
        GC_WaitForThread();
    }
    return result;
}

// Full collections free the held churn a step at a time, with no time
// budget at all: what one step takes out of the table does not grow with
// the heap, and, once the churn made is twice the heap, the table keeps
// less than half of it.
TEST_F(GCTest, ChurnAnOldObjectHeldIsFreedInStepsOfBoundedWork)
{
    constexpr int kFrames = 2000;
    for (const int heapArrays : {10, 100}) {
        SCOPED_TRACE(heapArrays);
        const HeldChurn churn = RunHeldChurn(heapArrays, kFrames);
        EXPECT_LT(churn.mostFreedInAStep, 30 * kChurnPerFrame);
        EXPECT_LT(churn.deadAtEnd, kFrames * kChurnPerFrame / 2);
    }
}

// Steps of a cycle with no time budget until it reaches the phase with the
// object's slot still ahead of it; false when the cycle ended first.
bool StepUntilAhead(GCPhase phase, const VXObjectBase* object)
{
    GC_SetTargetFrameTime(0);
    for (int step = 0; step < 100000; ++step) {
        if (g_GC.cycleInProgress && g_GC.phase == phase)
            return g_GC.cursor < object->tableIndex;
        GC_Collect(-1);
    }
    return false;
}

// Moves the objects to table slots after all of the others.
void MoveAfter(const std::vector<VXObjectBase*>& others, const std::vector<VXObjectBase*>& objects)
{
    const auto lower = [](const VXObjectBase* a, const VXObjectBase* b) { return a->tableIndex < b->tableIndex; };
    for (VXObjectBase* object : objects) {
        VXObjectBase* highest = *std::max_element(others.begin(), others.end(), lower);
        if (highest->tableIndex < object->tableIndex)
            continue;
        std::swap(highest->tableIndex, object->tableIndex);
        for (VXObjectBase* moved : {highest, object}) {
            g_GC.table.objects[moved->tableIndex] = moved;
            GCGen_WidenRange(&g_GC.generations[moved->generation], moved->tableIndex);
        }
    }
}

// Dead structs that the walks of the dispose pass and the sweep take steps
// to get through, before the objects.
void DropStructsBefore(std::initializer_list<VXObjectBase*> objects)
{
    std::vector<VXObjectBase*> dropped;
    for (int i = 0; i < kFillerCount; ++i)
        dropped.push_back(NewStruct());
    MoveAfter(dropped, objects);
}

// Once marking has found an object dead, what still names it treats it as
// gone, also while the sweep has yet to reach it: a weak reference reads
// undefined, and the object is found at no address.
TEST_F(GCTest, AnObjectFoundDeadIsGoneBeforeTheSweepReachesIt)
{
    VXObjectBase* target = NewStruct();
    DropStructsBefore({target});
    CWeakRef* weakRef = WeakRef_Create(target);
    Keep(weakRef);
    RefDynamicArrayOfRValue* refs = NewArray();
    Append(refs, ObjectValue(weakRef));
    Keep(refs);
    ASSERT_EQ(GC_FindLiveObject(uint64_t(uintptr_t(target))), target);

    ASSERT_TRUE(StepUntilAhead(GC_PHASE_SWEEP, target));

    EXPECT_TRUE(InTable(target));
    EXPECT_EQ(RValue_Kind(WeakTarget(weakRef)), VALUE_UNDEFINED);
    EXPECT_EQ(WeakRef_AnyAlive(refs, 0, 1), std::optional<bool>(false));
    EXPECT_EQ(GC_FindLiveObject(uint64_t(uintptr_t(target))), nullptr);
    FinishCycle();
    EXPECT_FALSE(InTable(target));
    EXPECT_EQ(weakRef->target, nullptr);
}

// The sweep takes the dead objects it frees here (all of them, or methods
// beside a collector thread) out of the table only at its end: one it has
// passed is still gone to what names it. Objects made meanwhile stay.
TEST_F(GCTest, AnObjectTheSweepHasPassedIsGoneUntilItIsFreed)
{
    for (const bool threaded : {false, true}) {
        SCOPED_TRACE(threaded);
        GC_SetThreadedFreeing(threaded);
        Collect(0);
        VXObjectBase* target = threaded ? NewMethod(NoOp) : NewStruct();
        std::vector<VXObjectBase*> dropped;
        for (int i = 0; i < kFillerCount; ++i)
            dropped.push_back(NewStruct());
        MoveAfter({target}, dropped);
        const int32_t targetIndex = target->tableIndex;
        CWeakRef* weakRef = WeakRef_Create(target);
        Keep(weakRef);
        VXObjectBase* keeper = NewStruct();
        Keep(keeper);

        GC_SetTargetFrameTime(0);
        for (int step = 0;
             step < 100000 && !(g_GC.phase == GC_PHASE_SWEEP && g_GC.cursor > targetIndex) && weakRef->target; ++step)
            GC_Collect(-1);
        ASSERT_TRUE(weakRef->target && g_GC.phase == GC_PHASE_SWEEP);
        EXPECT_EQ(RValue_Kind(WeakTarget(weakRef)), VALUE_UNDEFINED);
        EXPECT_EQ(GC_FindLiveObject(uint64_t(uintptr_t(target))), nullptr);
        // Its slot depends on what earlier tests left free: it stays wherever
        // it lands.
        VXObjectBase* late = NewStruct();
        keeper->AddObject("late", late, 0);
        EXPECT_EQ(GC_FindLiveObject(uint64_t(uintptr_t(late))), late);
        FinishCycle();

        EXPECT_EQ(weakRef->target, nullptr);
        EXPECT_TRUE(InTable(late));
        EXPECT_EQ(GC_FindLiveObject(uint64_t(uintptr_t(late))), late);
    }
}

// While the dispose pass goes over several frames, game code may read a
// weak reference to an object marking found dead and store it: the object
// stays, whole.
TEST_F(GCTest, AnObjectAWeakReferenceHandsBackDuringTheDisposePassStays)
{
    VXObjectBase* target = NewStruct();
    DropStructsBefore({target});
    SetMember(target, "text", StringValue("handed back"));
    CWeakRef* weakRef = WeakRef_Create(target);
    Keep(weakRef);
    VXObjectBase* rescuer = NewStruct();
    Keep(rescuer);

    ASSERT_TRUE(StepUntilAhead(GC_PHASE_DISPOSE, target));
    const RValue* handed = WeakTarget(weakRef);
    ASSERT_EQ(RValue_Kind(handed), VALUE_OBJECT);
    rescuer->AddObject("rescued", handed->obj, 0);
    FinishCycle();
    Collect(GC_LOAD_GENERATION);

    ASSERT_TRUE(InTable(target));
    EXPECT_STREQ(RValue_Text(VXObjectBase_GetMemberByName(target, "text")), "handed back");
    EXPECT_EQ(WeakTarget(weakRef)->obj, target);
}

// A collection forced while the dispose pass of a cycle that frees on this
// thread is under way finishes that cycle: the "dispose" members the pass
// already ran are not run again by the next one.
TEST_F(GCTest, AForcedCollectionDuringTheDisposePassRunsEachDisposeMemberOnce)
{
    GC_SetThreadedFreeing(false);
    g_Dispose = {};
    VXObjectBase* first = NewStruct();
    SetMember(first, "dispose", ObjectValue(NewMethod(Dispose)));
    VXObjectBase* last = NewStruct();
    SetMember(last, "dispose", ObjectValue(NewMethod(Dispose)));
    DropStructsBefore({last});
    ASSERT_LT(first->tableIndex, last->tableIndex);

    ASSERT_TRUE(StepUntilAhead(GC_PHASE_DISPOSE, last));
    for (int step = 0; step < 100000 && g_Dispose.count == 0; ++step)
        GC_Collect(-1);
    ASSERT_EQ(g_Dispose.count, 1);
    ASSERT_TRUE(g_GC.cycleInProgress && g_GC.phase == GC_PHASE_DISPOSE);
    Collect(GC_LOAD_GENERATION);
    Collect(GC_LOAD_GENERATION);

    EXPECT_EQ(g_Dispose.count, 2);
    EXPECT_FALSE(InTable(first));
    EXPECT_FALSE(InTable(last));
    GC_SetThreadedFreeing(true);
}

// Compaction spreads over steps and promotes what it reaches: a child stored
// into an older parent before it reaches either is remembered by the
// generations they will have, so that a collection of the child's new
// generation keeps it.
TEST_F(GCTest, AChildStoredDuringACompactionSurvivesTheCollectionsAfterIt)
{
    g_GC.allocationGeneration = 1;
    VXObjectBase* parent = NewStruct();
    g_GC.allocationGeneration = 0;
    Keep(parent);
    // Held through the debugger's watch instance alone: no remembered set
    // names the child.
    VXObjectBase* holder = NewStruct();
    VXObjectBase* child = NewStruct();
    // Kept structs that the compaction takes steps to get through first.
    RefDynamicArrayOfRValue* kept = NewArray();
    std::vector<VXObjectBase*> before;
    for (int i = 0; i < kFillerCount; ++i) {
        before.push_back(NewStruct());
        Append(kept, ObjectValue(before.back()));
    }
    Keep(kept);
    MoveAfter(before, {parent, child});
    SetMember(child, "text", StringValue("kept"));
    holder->AddObject("child", child, 0);
    GC_SetEngineRoot(GC_ROOT_DEBUGGER_WATCH, holder);
    g_GC.nextGeneration = 3;

    ASSERT_TRUE(StepUntilAhead(GC_PHASE_COMPACT, child));
    parent->AddObject("child", child, 0);
    holder->AddReal("child", 0, 0);
    FinishCycle();
    ASSERT_EQ(parent->generation, 2);
    ASSERT_EQ(child->generation, 1);
    Collect(1);

    ASSERT_TRUE(InTable(child));
    EXPECT_STREQ(RValue_Text(VXObjectBase_GetMemberByName(child, "text")), "kept");
}

TEST_F(GCTest, StressModesCollectAtSafePoints)
{
    VXObjectBase* garbage = NewStruct();
    GC_SafePoint();
    EXPECT_TRUE(InTable(garbage));

    GC_SetStressMode(GC_STRESS_FULL);
    GC_SafePoint();
    GC_WaitForThread();
    EXPECT_FALSE(InTable(garbage));

    // A tiny budget spreads one cycle over many safe points.
    KeepFillers();
    VXObjectBase* late = NewStruct();
    GC_SetStressMode(GC_STRESS_TINY_BUDGET);
    int steps = 0;
    do {
        GC_SafePoint();
        ++steps;
    } while (g_GC.cycleInProgress && steps < 100000);
    GC_WaitForThread();
    EXPECT_GT(steps, 2);
    EXPECT_FALSE(InTable(late));
}

TEST_F(GCTest, DeferredEntriesThatCannotBeReleasedAreReportedAndSkipped)
{
    GCDeferredQueue* queue = GCDeferred_Queue();
    RValue number = RealValue(3);
    ASSERT_TRUE(PtrList_Append(&queue->values, &number, 0));
    ASSERT_TRUE(PtrList_Append(&queue->arrays, static_cast<RefDynamicArrayOfRValue*>(nullptr)));
    TestConsole errors{g_pErrorConsole};

    GC_ProcessDeferred();

    EXPECT_EQ(errors.Take(), "Invalid rval found in decref list\nNULL array found in free list\n");
    EXPECT_EQ(RValue_Kind(&number), VALUE_UNSET);
    EXPECT_EQ(queue->values.count, 0u);
    EXPECT_EQ(queue->arrays.count, 0u);
}

// String counts change on this thread alone: the freeing thread leaves a
// record that a dead object shares with this thread for GC_ProcessDeferred,
// whether the object held it in its slot array or as a member, while this
// thread goes on copying and releasing it.
TEST_F(GCTest, StringsADeadObjectSharesAreReleasedOnTheMainThread)
{
    GC_StartThread();
    RValue shared = StringValue("shared");
    VXObjectBase* dead = NewStruct();
    dead->SetSlotAt(0, &shared);
    dead->AddRValue("member", &shared, 0);
    const int32_t held = shared.str->refCount;
    ASSERT_EQ(held, 3);

    GC_Collect(0);
    RValue copy;
    RValue_SetUndefined(&copy);
    while (GCThread_BatchPending()) {
        RValue_Copy(&copy, &shared);
        RValue_Free(&copy);
        RValue_SetUndefined(&copy);
    }
    GCThread_WaitForBatch();
    EXPECT_FALSE(InTable(dead));
    EXPECT_EQ(shared.str->refCount, held);
    GC_ProcessDeferred();
    EXPECT_EQ(shared.str->refCount, 1);
    EXPECT_STREQ(RValue_Text(&shared), "shared");
    RValue_Free(&shared);
    GC_StopThread();
}

TEST_F(GCTest, GameEndCollectionLeavesNothingBehind)
{
    GC_StartThread();
    for (int i = 0; i < 20; ++i) {
        VXObjectBase* dead = NewStruct();
        RefDynamicArrayOfRValue* array = NewArray();
        Append(array, StringValue("element"));
        Append(array, ArrayValue(NewArray()));
        SetMember(dead, "array", ArrayValue(array));
        SetMember(dead, "text", StringValue("member"));
        SetMember(dead, "method", ObjectValue(NewMethod(NoOp)));
        SetMember(dead, "weak", ObjectValue(WeakRef_Create(dead)));
        auto* container = new GCObjectContainer();
        container->set->Insert(dead, dead);
        SetMember(dead, "container", ObjectValue(container));
    }
    const int32_t garbage = g_GC.table.liveCount;

    GC_Collect(GC_LOAD_GENERATION);
    GC_Shutdown();
    GC_StopThread();
    VXObjectBase_FreeAllPooled();

    // Each round made a struct, two arrays, a method, a weak reference with
    // its "ref" property, and a container.
    EXPECT_EQ(g_GC.table.liveCount, garbage - 20 * 7);
#if defined(__SANITIZE_ADDRESS__)
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
#endif
}

}  // namespace
