/*
 * Checks script objects from allocation to reuse: member lookup through prototypes, typed setters,
 * native and default text forms, slot arrays, the pools that keep freed memory, and the
 * collector's marking and deferred frees. Most tests make structs through the fixture, which
 * releases them afterwards; tests that release an object themselves must keep it out of that list.
 * The pools, the collector state and the shared prototypes are global and outlive a single test.
 * Pool tests therefore compare against counts taken after a warm-up, and tests that change global
 * state put it back. Several checks rely on the pools handing out the most recently freed item
 * first.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Files/Code/GC/GC.h"
#include "Files/Code/JS/JSObject.h"
#include "Files/Code/VM/RunState.h"
#include "Files/Code/VM/VM.h"
#include "Files/Code/Value/Array.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Files/Code/Value/ScriptRef.h"
#include "Files/Code/Value/VXObjectBase.h"
#include "Files/Code/Variable/Variable_Names.h"
#include "Platform/Bucket.h"
#include "tests/code/ScriptValues.h"
#include "tests/support/ReleaseObjects.h"
#include "tests/support/ScriptTestSupport.h"

namespace {

using namespace scripttest;

// Every struct a test makes is released at its end.
class ObjectTest : public testing::Test {
protected:
    // The container is made once and stays for later tests, because prototypes registered in it
    // are reused by them.
    void SetUp() override
    {
        if (!g_pGlobalContainer)
            g_pGlobalContainer = new GCObjectContainer();
    }

    void TearDown() override { ReleaseObjects(m_objects, true); }

    // The new struct is owned by the fixture. A test that releases it by hand must also take it
    // out of m_objects, or TearDown would release it a second time.
    VXObjectBase* NewStruct()
    {
        VXObjectBase* object = VXObjectBase_Alloc(2, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
        m_objects.push_back(object);
        return object;
    }

    std::vector<VXObjectBase*> m_objects;
};

TEST_F(ObjectTest, MemberLookupSeesOnePrototypeLevelAndWritesNeverChangeIt)
{
    VXObjectBase* grandparent = NewStruct();
    VXObjectBase* parent = NewStruct();
    VXObjectBase* child = NewStruct();
    parent->prototype = grandparent;
    child->prototype = parent;
    grandparent->AddReal("lookupGrand", 7, 0);
    parent->AddReal("lookupParent", 5, 0);
    parent->AddString("lookupText", "shared", 0);

    // The read hands back the parent's own cell and makes no copy in the child.
    EXPECT_EQ(child->GetMemberForRead(Slot("lookupParent")), parent->FindMember(Slot("lookupParent")));

    const RValue* missing = child->GetMemberForRead(Slot("lookupMissing"));
    EXPECT_EQ(RValue_Kind(missing), VALUE_UNSET);
    // Reading a name found on neither level leaves an unset member in the child itself, and that
    // cell is what the read returned. The parent gains nothing.
    EXPECT_EQ(child->FindMember(Slot("lookupMissing")), missing);
    EXPECT_EQ(parent->FindMember(Slot("lookupMissing")), nullptr);

    // The name exists two levels up, but the lookup stops at the direct prototype.
    EXPECT_EQ(RValue_Kind(child->GetMemberForRead(Slot("lookupGrand"))), VALUE_UNSET);

    // Asking for write access copies the inherited 5 into a new member of the child, so storing 9
    // there shadows the parent's value and leaves it at 5.
    RValue* own = child->GetMemberForWrite(Slot("lookupParent"));
    EXPECT_EQ(own->real, 5.0);
    own->real = 9;
    EXPECT_EQ(parent->FindMember(Slot("lookupParent"))->real, 5.0);
    EXPECT_EQ(child->GetMemberForRead(Slot("lookupParent"))->real, 9.0);

    RValue* text = child->GetMemberForWrite(Slot("lookupText"));
    EXPECT_EQ(text->str, parent->FindMember(Slot("lookupText"))->str);
    // The copied member shares the string record with the parent's, and each holds one reference.
    EXPECT_EQ(text->str->refCount, 2);
}

TEST_F(ObjectTest, TypedSettersStoreKindAndFlagsOnlyWhenExtensible)
{
    VXObjectBase* target = NewStruct();
    int pointee = 0;
    struct Case {
        const char* name;
        std::function<void(VXObjectBase*, const char*)> set;
        uint32_t kind;
    };
    // The setters are given flags 5, which the loop below expects to find unchanged on the member.
    // An int is stored as a real, so setInt shares its kind with setReal.
    const std::vector<Case> cases = {
        {"setInt", [](VXObjectBase* o, const char* n) { o->AddInt(n, 3, 5); }, VALUE_REAL},
        {"setReal", [](VXObjectBase* o, const char* n) { o->AddReal(n, 2.5, 5); }, VALUE_REAL},
        {"setBool", [](VXObjectBase* o, const char* n) { o->AddBool(n, true, 5); }, VALUE_BOOL},
        {"setInt64", [](VXObjectBase* o, const char* n) { o->AddInt64(n, 1LL << 40, 5); }, VALUE_INT64},
        {"setString", [](VXObjectBase* o, const char* n) { o->AddString(n, "text", 5); }, VALUE_STRING},
        {"setPointer", [&](VXObjectBase* o, const char* n) { o->AddPointer(n, &pointee, 5); }, VALUE_PTR},
        {"setObject", [&](VXObjectBase* o, const char* n) { o->AddObject(n, target, 5); }, VALUE_OBJECT},
    };
    VXObjectBase* open = NewStruct();
    VXObjectBase* closed = NewStruct();
    // Without this flag the same setters must leave no member behind at all.
    closed->flags &= ~OBJECT_FLAG_EXTENSIBLE;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.set(open, c.name);
        const RValue* member = open->FindMember(Slot(c.name));
        ASSERT_NE(member, nullptr);
        EXPECT_EQ(RValue_Kind(member), c.kind);
        EXPECT_EQ(member->flags, 5u);
        c.set(closed, c.name);
        EXPECT_EQ(closed->FindMember(Slot(c.name)), nullptr);
    }
    EXPECT_EQ(open->FindMember(Slot("setInt"))->real, 3.0);
    EXPECT_EQ(open->FindMember(Slot("setBool"))->real, 1.0);
    EXPECT_STREQ(open->FindMember(Slot("setString"))->str->text, "text");
    EXPECT_EQ(open->FindMember(Slot("setObject"))->obj, target);
}

TEST_F(ObjectTest, AddRValueOfTheMemberItselfKeepsItsString)
{
    VXObjectBase* object = NewStruct();
    object->AddString("selfCopy", "still here", 0);
    RValue* member = object->FindMember(Slot("selfCopy"));
    // Source and destination are the same cell. The string has a single reference, so releasing
    // the old value before taking the new one would free the text that is about to be stored.
    object->AddRValue("selfCopy", member, 7);
    EXPECT_STREQ(member->str->text, "still here");
    EXPECT_EQ(member->str->refCount, 1);
    EXPECT_EQ(member->flags, 7u);
}

TEST_F(ObjectTest, RecycledStructComesBackEmptyWithItsSmallMap)
{
    // A map grown past its own slots gives them back and starts small again.
    for (const int members : {3, 20}) {
        SCOPED_TRACE(members);
        // Allocated without NewStruct because the test releases it itself; the fields set below
        // are dirtied so that any left over would show after reuse.
        VXObjectBase* object = VXObjectBase_Alloc(2, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
        object->prototype = NewStruct();
        object->className = "Used";
        object->flags |= OBJECT_FLAG_CONSTRUCTOR;
        object->getOwnProperty = JS_GetOwnPropertyDefault;
        object->deleteProperty = JS_DeletePropertyDefault;
        object->defineOwnProperty = JS_DefineOwnPropertyDefault;
        // 3 members fit the small map of 8 slots, while 20 force it to grow.
        for (int i = 0; i < members; ++i)
            object->AddString(("recycled" + std::to_string(i)).c_str(), "member", 0);
        // Read before the release, since the object no longer holds its place in the table
        // afterwards.
        const int32_t index = object->tableIndex;
        VXObjectBase_Release(object, true);
        EXPECT_EQ(g_GC.table.objects[index], nullptr);

        VXObjectBase* reused = VXObjectBase_Alloc(2, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
        // Registered before the assertion, so the struct is still released if that assertion ends
        // the test.
        m_objects.push_back(reused);
        // The pool hands back the object released last. Without the same address, the checks below
        // would say nothing about resetting.
        ASSERT_EQ(reused, object);
        EXPECT_EQ(reused->prototype, nullptr);
        EXPECT_EQ(reused->className, nullptr);
        EXPECT_EQ(reused->flags, OBJECT_FLAG_EXTENSIBLE);
        EXPECT_EQ(reused->getOwnProperty, nullptr);
        EXPECT_EQ(reused->deleteProperty, nullptr);
        EXPECT_EQ(reused->defineOwnProperty, nullptr);
        ASSERT_GE(reused->tableIndex, 0);
        EXPECT_EQ(g_GC.table.objects[reused->tableIndex], reused);
        ASSERT_NE(reused->members, nullptr);
        EXPECT_EQ(reused->members->capacity, 8);
        EXPECT_EQ(reused->members->count, 0);
    }
}

// Counts dispose calls and checks the struct still has its members then.
int g_DisposeCalls = 0;
double g_DisposeSawMember = 0;
void CountDispose(RValue& result, VXObjectBase* self, VXObjectBase*, int, RValue*)
{
    ++g_DisposeCalls;
    const RValue* member = self->FindMember(Slot("disposeData"));
    // -1 marks a call that came after the member was gone, which differs from the initial 0 that
    // means no call yet.
    g_DisposeSawMember = member ? member->real : -1;
    RValue_SetReal(&result, 0);
}

TEST_F(ObjectTest, ReleaseCallsDisposeOnceBeforeTheMembersGo)
{
    g_DisposeCalls = 0;
    // Kept out of m_objects because the release below is what the test examines.
    VXObjectBase* object = VXObjectBase_Alloc(2, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    object->SetupAsStruct();
    object->AddReal("disposeData", 3, 0);
    object->AddObject("dispose", Function_CreateNative(CountDispose, 0, false), 0);
    VXObjectBase_Release(object, true);
    EXPECT_EQ(g_DisposeCalls, 1);
    EXPECT_EQ(g_DisposeSawMember, 3.0);

    VXObjectBase* plain = NewStruct();
    plain->SetupAsStruct();
    // A member named dispose that holds a number is not callable, so the release must pass over it
    // and the call count stays at 1.
    plain->AddReal("dispose", 1, 0);
    VXObjectBase_Release(plain, true);
    // This works because plain was the last struct pushed; it keeps TearDown from releasing it
    // again.
    m_objects.pop_back();
    EXPECT_EQ(g_DisposeCalls, 1);
}

TEST_F(ObjectTest, DisposeMethodOnlyWhileTheMainLoopRuns)
{
    VXObjectBase* object = NewStruct();
    object->AddString("@@Dispose@@", "marker", 0);
    RValue out;
    object->GetDisposeMethod(&out);
    EXPECT_EQ(RValue_Kind(&out), VALUE_UNSET);
    g_MainLoopRunning = true;
    object->GetDisposeMethod(&out);
    // Cleared before the checks, since the flag is global and a check that ended the test would
    // otherwise leave it set for others.
    g_MainLoopRunning = false;
    EXPECT_EQ(Text(out), "marker");
    // One reference belongs to the member and one to out, which is why out must be freed below.
    EXPECT_EQ(out.str->refCount, 2);
    RValue_Free(&out);
}

// The answer depends on self, so it shows which object the getter was run for: 42 if that object
// has nativeBase, -1 if not.
RValue& ReadHitPoints(VXObjectBase* self, VXObjectBase*, RValue& result, int, RValue**)
{
    RValue_SetReal(&result, self->FindMember(Slot("nativeBase")) ? 42 : -1);
    return result;
}

TEST_F(ObjectTest, NativePrototypeIsSharedAndItsPropertiesReadTheGetter)
{
    // Static because the first SetupPrototype call fills it and later calls reuse it. The
    // prototype is held by the global container, not by this test.
    static VXObjectBase* holder = nullptr;
    const VXObjectBase::NativeVariable records[] = {{"nativeHitPoints", ReadHitPoints, nullptr}};
    VXObjectBase* first = NewStruct();
    VXObjectBase* second = NewStruct();
    first->SetupPrototype(&holder, "NativeThing", "NativeThingPrototype", records, 1);
    second->SetupPrototype(&holder, "NativeThing", "NativeThingPrototype", records, 1);
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(first->prototype, holder);
    EXPECT_EQ(second->prototype, holder);
    EXPECT_STREQ(holder->className, "NativeThingPrototype");
    EXPECT_STREQ(first->className, "NativeThing");
    EXPECT_NE(g_pGlobalContainer->set->Find(holder), nullptr);

    first->AddReal("nativeBase", 1, 0);
    // The getter sits on the shared prototype but runs with the object being read, so the same
    // property gives 42 for first and -1 for second.
    EXPECT_EQ(first->GetMemberForRead(Slot("nativeHitPoints"))->real, 42.0);
    EXPECT_EQ(second->GetMemberForRead(Slot("nativeHitPoints"))->real, -1.0);
}

TEST_F(ObjectTest, NativeToStringListsOwnThenPrototypeMembers)
{
    static VXObjectBase* holder = nullptr;
    const VXObjectBase::NativeVariable records[] = {{"nativeHitPoints", ReadHitPoints, nullptr}};
    VXObjectBase* bare = NewStruct();
    bare->SetupPrototype(&holder, "Printed", "PrintedPrototype", records, 1);
    RValue text;
    RValue_SetUndefined(&text);
    Struct_ToString(text, bare, bare, 0, nullptr);
    // Searching backwards from position 0 can match only at the start, so this tests a prefix.
    // With no members of its own, the struct has nothing between the brace and the separator that
    // precedes the prototype's members.
    EXPECT_EQ(Text(text).rfind("{ , ", 0), 0u) << Text(text);
    EXPECT_NE(Text(text).find("nativeHitPoints : -1"), std::string::npos) << Text(text);
    EXPECT_NE(Text(text).find("toString : function"), std::string::npos) << Text(text);
    EXPECT_EQ(Text(text).substr(Text(text).size() - 2), " }");

    VXObjectBase* owning = NewStruct();
    owning->SetupPrototype(&holder, "Printed", "PrintedPrototype", records, 1);
    owning->AddReal("nativeBase", 1, 0);
    // The same text value is passed again and its old content replaced, so a single free at the
    // end is enough.
    Struct_ToString(text, owning, owning, 0, nullptr);
    EXPECT_EQ(Text(text).rfind("{ nativeBase : 1, ", 0), 0u) << Text(text);
    EXPECT_NE(Text(text).find("nativeHitPoints : 42"), std::string::npos) << Text(text);
    RValue_Free(&text);
}

TEST_F(ObjectTest, DefaultToStringListsOwnMembersOnly)
{
    struct Case {
        std::function<void(VXObjectBase*)> fill;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {[](VXObjectBase*) {}, "{  }"},
        {[](VXObjectBase* o) {
             RValue undefined;
             RValue_SetUndefined(&undefined);
             o->AddRValue("a", &undefined, 0);
         },
         "{ a : undefined }"},
        {[](VXObjectBase* o) {
             o->AddReal("a", 3, 0);
             // This makes a member but gives it no value, and such a member is left out of the
             // text.
             o->FindOrAllocMember(Slot("skipped"));
         },
         "{ a : 3 }"},
        {[](VXObjectBase* o) { o->AddObject("a", o, 0); }, "{ a : \"Warning: recursive struct found\" }"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        VXObjectBase* object = NewStruct();
        object->SetupAsStruct();
        // Structs share this prototype, so the member added here would show up in later tests if
        // it were not cleared at the end of the round.
        object->prototype->AddReal("inheritedNotListed", 1, 0);
        c.fill(object);
        RValue self = ObjectValue(object);
        char* printed = RValue_ToNewString(&self);
        EXPECT_EQ(std::string(printed), c.expected);
        // The caller owns the returned characters and must give them back to the memory manager.
        MemoryManager_Free(printed);
        RValue_Free(object->prototype->FindMember(Slot("inheritedNotListed")));
        // The cell stays in the prototype's map, so it must not keep a freed value. Unset makes it
        // read as absent.
        RValue_SetUnset(object->prototype->FindMember(Slot("inheritedNotListed")));
    }
}

TEST_F(ObjectTest, SetupAsStructMakesTheObjectPrototypeOnce)
{
    VXObjectBase* first = NewStruct();
    VXObjectBase* second = NewStruct();
    first->SetupAsStruct();
    second->SetupAsStruct();
    VXObjectBase* prototype = first->prototype;
    ASSERT_NE(prototype, nullptr);
    EXPECT_EQ(second->prototype, prototype);
    EXPECT_STREQ(first->className, "Object");
    EXPECT_STREQ(prototype->className, "[[Object]]");
    // The chain ends here: the prototype of plain structs has none of its own.
    EXPECT_EQ(prototype->prototype, nullptr);
    EXPECT_NE(first->defineOwnProperty, nullptr);
    EXPECT_NE(prototype->getOwnProperty, nullptr);
    // Of these hooks, defineOwnProperty is set on the structs but not on their prototype.
    EXPECT_EQ(prototype->defineOwnProperty, nullptr);
    EXPECT_NE(g_pGlobalContainer->set->Find(prototype), nullptr);
    const RValue* toString = prototype->FindMember(Slot("toString"));
    ASSERT_NE(toString, nullptr);
    EXPECT_EQ(toString->flags, FLAG_CONFIGURABLE | FLAG_WRITABLE);
    ASSERT_TRUE(JS_IsCallable(toString));
    EXPECT_STREQ(toString->obj->className, "Function");
}

TEST_F(ObjectTest, SetSlotAtGrowsAndFillsTheGapWithUndefined)
{
    VXObjectBase* object = VXObjectBase_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    m_objects.push_back(object);
    RValue text;
    RValue_SetUndefined(&text);
    RValue_SetString(&text, "element");
    // Writing index 3 of an empty object makes the count 4, and slots 0 to 2 must be filled with
    // undefined rather than left as raw memory.
    object->SetSlotAt(3, &text);
    ASSERT_NE(object->slots, nullptr);
    EXPECT_EQ(object->slotCount, 4);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(RValue_Kind(&object->slots[i]), VALUE_UNDEFINED);
    EXPECT_EQ(object->slots[3].str, text.str);
    // The slot takes its own reference to the string beside the one in text.
    EXPECT_EQ(text.str->refCount, 2);
    EXPECT_EQ(object->slots[3].flags, FLAG_CONFIGURABLE | FLAG_WRITABLE);
    RValue one = Real(1);
    // An index inside the array replaces the value and leaves the count alone.
    object->SetSlotAt(1, &one);
    EXPECT_EQ(object->slotCount, 4);
    EXPECT_EQ(object->GetSlot(1)->real, 1.0);
    // Index 10 makes the count 11. The capacity may be larger, and the string in slot 3 must
    // survive the growth.
    object->SetSlotAt(10, &one);
    EXPECT_EQ(object->slotCount, 11);
    EXPECT_GE(object->slotCapacity, 11);
    EXPECT_EQ(object->slots[3].str, text.str);
    RValue_Free(&text);
}

TEST_F(ObjectTest, ReturnedCellsComeBackFirstAndCountAsFree)
{
    // From here on the pool has a page, so counts move by single cells.
    RValuePool_ReturnCell(RValuePool_Alloc(), nullptr);
    const int64_t before = RValuePool_GetFreeBytes();
    RValue* cell = RValuePool_Alloc();
    // A cell takes 16 bytes, and the free count drops by exactly one cell.
    EXPECT_EQ(RValuePool_GetFreeBytes(), before - 16);
    RValuePool_ReturnCell(cell, nullptr);
    EXPECT_EQ(RValuePool_GetFreeBytes(), before);
    EXPECT_EQ(RValuePool_Alloc(), cell);

    GCDeferredQueue queue = {};
    RValue* second = RValuePool_Alloc();
    // Given a queue, the cell is linked in there instead of going back to the pool. New cells go
    // in at the head, so the first one returned ends up as the tail.
    RValuePool_ReturnCell(cell, &queue);
    RValuePool_ReturnCell(second, &queue);
    EXPECT_EQ(queue.cellHead, second);
    EXPECT_EQ(queue.cellTail, cell);
    EXPECT_EQ(queue.cellCount, 2);
    // Queued cells do not count as free yet, so two of them keep the figure 32 bytes below the
    // start.
    EXPECT_EQ(RValuePool_GetFreeBytes(), before - 32);
    RValuePool_ReturnCell(cell, nullptr);
    RValuePool_ReturnCell(second, nullptr);
}

TEST_F(ObjectTest, CollectorThreadFreeQueuesStringsAndCells)
{
    VXObjectBase* object = NewStruct();
    object->AddString("queuedText", "deferred", 0);
    object->AddReal("queuedReal", 1, 0);
    // Kept before the free, because the map forgets its cells while this one lives on in the
    // queue.
    RValue* textCell = object->FindMember(Slot("queuedText"));
    RefString* record = textCell->str;
    GCDeferredQueue queue = {};
    object->FreeOnCollectorThread(true, &queue);
    // A string needs its reference dropped later, so its whole cell is put among the values with
    // its content untouched. The real owns nothing, and its cell goes straight to the cell list.
    ASSERT_EQ(queue.values.count, 1u);
    EXPECT_EQ(queue.values.elements[0], textCell);
    EXPECT_EQ(queue.values.flags[0], 1);
    EXPECT_EQ(textCell->str, record);
    EXPECT_EQ(queue.cellCount, 1);
    EXPECT_EQ(object->members->count, 0);

    // The test does by hand what remains after queueing: drop the string, return both cells, then
    // free the list's own arrays.
    RValue_Free(textCell);
    RValuePool_ReturnCell(textCell, nullptr);
    RValuePool_ReturnCell(queue.cellHead, nullptr);
    PtrList_Free(&queue.values);
}

TEST_F(ObjectTest, PooledObjectsAreDeletedEightAtATimeUntilTheDeadline)
{
    std::vector<VXObjectBase*> released;
    for (int i = 0; i < 20; ++i)
        released.push_back(VXObjectBase_Alloc(2, VALUE_UNSET, OBJECT_KIND_STRUCT, false));
    for (VXObjectBase* object : released)
        VXObjectBase_Release(object, true);
    // A deadline of 0 has already passed, yet one batch of eight is still deleted. The most
    // recently released go first, numbers 19 to 12, which leaves 11 on top for the next
    // allocation.
    VXObjectBase_FreePooledUntil(0);
    VXObjectBase* next = VXObjectBase_Alloc(2, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    m_objects.push_back(next);
    EXPECT_EQ(next, released[11]);
    VXObjectBase_FreeAllPooled();
}

TEST_F(ObjectTest, StructsWithoutSlotArraysLiveInPoolBlocksThatComeBackWhenDeleted)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "struct blocks are single heap allocations in the sanitizer build";
#endif
    // From here on the pool has a chunk and a freed block.
    VXObjectBase_Release(VXObjectBase_Alloc(2, VALUE_UNSET, OBJECT_KIND_STRUCT, false), true);
    VXObjectBase_FreeAllPooled();
    const int64_t before = VXObjectBase_StructBlocksFreeBytes();
    VXObjectBase* object = VXObjectBase_Alloc(2, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    EXPECT_LT(VXObjectBase_StructBlocksFreeBytes(), before);
    object->AddReal("x", 4.0, 0);
    object->AddString("name", "block", 0);
    EXPECT_EQ(VXObjectBase_GetMemberByName(object, "x")->real, 4.0);
    EXPECT_STREQ(VXObjectBase_GetMemberByName(object, "name")->str->text, "block");
    // A struct with a slot array is an object of another size.
    VXObjectBase* slotted = VXObjectBase_Alloc(2, VALUE_UNSET, OBJECT_KIND_STRUCT, true);
    // Taken while both objects are live. Releasing them moves them to the object pool without
    // giving back a block, so the figure stays the same until the pooled objects are deleted.
    const int64_t held = VXObjectBase_StructBlocksFreeBytes();
    VXObjectBase_Release(slotted, true);
    VXObjectBase_Release(object, true);
    EXPECT_EQ(VXObjectBase_StructBlocksFreeBytes(), held);
    VXObjectBase_FreeAllPooled();
    EXPECT_EQ(VXObjectBase_StructBlocksFreeBytes(), before);
}

// Read through a pointer the compiler cannot see through.
template <typename T>
T ReadBack(const T* at)
{
    return *static_cast<const volatile T*>(at);
}

// What the pools keep for their next allocation stays out of the heap's
// sight; in the sanitizer build any use of it is reported all the same,
// until the pool hands it out again.
TEST(PoolDeathTest, WhatAPoolHoldsFreeIsFreedMemoryToTheAddressChecker)
{
#if !defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "only the sanitizer build checks addresses";
#else
    // In this style the child process runs the test again from its start up to the expected death,
    // so the steps before each check must be repeatable.
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    for (const bool slotted : {false, true}) {
        VXObjectBase* object = VXObjectBase_Alloc(2, VALUE_UNSET, OBJECT_KIND_STRUCT, slotted);
        VXObjectBase_Release(object, true);
        EXPECT_DEATH(ReadBack(&object->slotCount), "use-after-poison");
        EXPECT_DEATH(ReadBack(&object->serial), "use-after-poison");
        VXObjectBase* reused = VXObjectBase_Alloc(2, VALUE_UNSET, OBJECT_KIND_STRUCT, slotted);
        ASSERT_EQ(reused, object);
        // Once handed out again, the memory must be readable and hold the new object's slot count.
        EXPECT_EQ(ReadBack(&reused->slotCount), 2);
        VXObjectBase_Release(reused, true);
        VXObjectBase_FreeAllPooled();
    }

    RValue* cell = RValuePool_Alloc();
    RValue_SetReal(cell, 1.0);
    RValuePool_ReturnCell(cell, nullptr);
    EXPECT_DEATH(ReadBack(&cell->kind), "use-after-poison");
    RValue* again = RValuePool_Alloc();
    ASSERT_EQ(again, cell);
    RValue_SetReal(again, 2.0);
    EXPECT_EQ(ReadBack(&again->real), 2.0);
    RValuePool_ReturnCell(again, nullptr);

    auto* block = static_cast<uint8_t*>(g_VMStackPool.Alloc(false));
    ASSERT_NE(block, nullptr);
    // The last byte is used so that the check below covers the far end of the block and not just
    // its beginning.
    block[VM_STACK_BLOCK - 1] = 1;
    ASSERT_TRUE(g_VMStackPool.Free(block));
    EXPECT_DEATH(ReadBack(&block[VM_STACK_BLOCK - 1]), "use-after-poison");
    auto* fresh = static_cast<uint8_t*>(g_VMStackPool.Alloc(false));
    ASSERT_EQ(fresh, block);
    fresh[0] = 2;
    EXPECT_EQ(ReadBack(&fresh[0]), 2);
    g_VMStackPool.Free(fresh);
#endif
}

TEST_F(ObjectTest, MarkStampsOnceAndQueuesWhatTheObjectHolds)
{
    VXObjectBase* object = NewStruct();
    VXObjectBase* member = NewStruct();
    VXObjectBase* prototype = NewStruct();
    object->prototype = prototype;
    object->AddObject("markedMember", member, 0);
    // The whole collector state is saved by value, so the gray list can be replaced with an empty
    // one and its old pointer is not lost.
    const GCState saved = g_GC;
    VXObjectBase* const stamped[] = {object, member, prototype};
    uint32_t stamps[3];
    for (int i = 0; i < 3; ++i)
        stamps[i] = stamped[i]->markEpoch;
    // A new epoch makes the three objects count as not yet marked.
    g_GC.epoch = saved.epoch + 1;
    g_GC.collectingGeneration = GC_GENERATIONS - 1;
    g_GC.gray = nullptr;
    g_GC.grayCount = 0;
    g_GC.grayCapacity = 0;
    g_GC.markedCount = 0;
    // One bit for each table index, rounded up to whole 32-bit words: a capacity of 33 needs (33 +
    // 31) / 32 = 2 words.
    std::vector<uint32_t> bitmap(size_t(g_GC.table.capacity + 31) / 32);

    EXPECT_TRUE(object->Mark(bitmap.data(), g_GC.table.capacity));
    // The stamp from the first call makes the second do nothing, which keeps cycles of references
    // from being followed forever.
    EXPECT_FALSE(object->Mark(bitmap.data(), g_GC.table.capacity));
    EXPECT_EQ(g_GC.markedCount, 1);
    // Table index 37, for example, is bit 5 of word 1.
    EXPECT_TRUE(bitmap[size_t(object->tableIndex) / 32] & (1u << (object->tableIndex % 32)));
    std::vector<void*> queued;
    for (uint32_t i = 0; i < g_GC.grayCount; ++i)
        queued.push_back(g_GC.gray[i].pointer);
    // The prototype is queued ahead of the members. Neither has been marked yet, which is why the
    // count above is 1.
    EXPECT_EQ(queued, (std::vector<void*>{prototype, member}));

    EXPECT_TRUE(member->SetMarkBit(bitmap.data(), g_GC.table.capacity));
    EXPECT_FALSE(member->SetMarkBit(bitmap.data(), g_GC.table.capacity));

    // The gray flag lives on the objects, so restoring g_GC would not clear it. This must happen
    // while the list is still there to walk.
    for (uint32_t i = 0; i < g_GC.grayCount; ++i)
        static_cast<VXObjectBase*>(g_GC.gray[i].pointer)->flags &= ~OBJECT_FLAG_GRAY;
    // The list was allocated during this test and must be freed before the saved state overwrites
    // its pointer.
    MemoryManager_Free(g_GC.gray);
    g_GC = saved;
    // Recycled, an object stamped with an epoch still to come would count as
    // marked in that cycle, and what it then holds would go unmarked.
    for (int i = 0; i < 3; ++i)
        stamped[i]->markEpoch = stamps[i];
}

}  // namespace
