/*
 * Exercises weak references, garbage collector roots, function values, arguments objects and the
 * JS property rules on real engine objects. The native, compiled, getter and setter functions
 * defined here all report to one global call record, which tests read after a call to see which
 * path ran and with what self, other and arguments. The fixture makes sure a global root container
 * exists, resets the call record before each test and releases the registered objects afterwards.
 * Objects that a test releases itself are not registered, so that they are not released twice.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Files/Code/GC/GC.h"
#include "Files/Code/JS/JSArguments.h"
#include "Files/Code/JS/JSObject.h"
#include "Files/Code/Value/Array.h"
#include "Files/Code/Value/ScriptRef.h"
#include "Files/Code/Value/VXObjectBase.h"
#include "Files/Code/Variable/Variable_Named.h"
#include "Files/Code/Variable/Variable_Names.h"
#include "Files/Script/Script.h"
#include "Platform/ErrorPrint.h"
#include "tests/code/ScriptValues.h"
#include "tests/support/ReleaseObjects.h"
#include "tests/support/ScriptTestSupport.h"

namespace {

using namespace scripttest;

// What the test functions saw on their last call.
struct Call {
    // Calls since SetUp. An unchanged count is how a test proves that no function ran.
    int count;
    VXObjectBase* self;
    VXObjectBase* other;
    // The top of the root stack while the function runs, which a test could not see once the call
    // has returned.
    VXObjectBase* rootTop;
    int argc;
    // The name fits the native path. CompiledFunction stores the last entry of its argument array
    // here, and Getter stores 0.
    double firstArgument;
};
Call g_Call;

// The old count is read before the whole record is replaced, so the count goes on rising while the
// other fields describe just the latest call.
void Record(VXObjectBase* self, VXObjectBase* other, int argc, double first)
{
    g_Call = {g_Call.count + 1, self, other, GCRoot_Top(), argc, first};
}

// Native functions get their arguments as one array of values. The result 11 marks this path, as
// 22 marks the compiled one. With no arguments args is not touched.
void NativeFunction(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args)
{
    Record(self, other, argc, argc > 0 ? args[0].real : 0);
    RValue_SetReal(&result, 11);
}

// Compiled functions get an array of pointers to values, and return the result by reference as
// well as filling it. The last argument is recorded, which shows that the whole list arrived in
// order.
RValue& CompiledFunction(VXObjectBase* self, VXObjectBase* other, RValue& result, int argc, RValue** args)
{
    Record(self, other, argc, argc > 0 ? args[argc - 1]->real : 0);
    RValue_SetReal(&result, 22);
    return result;
}

class MethodTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The container is created by the first test that finds none and then stays for the later
        // ones, so tests must not rely on it being empty.
        if (!g_pGlobalContainer)
            g_pGlobalContainer = new GCObjectContainer();
        g_Call = {};
    }

    // Releases everything in m_objects. An object that dies during a test, such as the target of a
    // weak reference, must be allocated directly and not through the New helpers.
    void TearDown() override { ReleaseObjects(m_objects, true); }

    VXObjectBase* NewStruct()
    {
        VXObjectBase* object = VXObjectBase_Alloc(2, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
        m_objects.push_back(object);
        return object;
    }

    VXObjectBase* NewPlainObject()
    {
        RValue v;
        JS_NewPlainObject(&v);
        m_objects.push_back(v.obj);
        return v.obj;
    }

    // An accessor pair with the given getter and setter functions (null: missing).
    VXObjectBase* NewAccessorPair(CScriptRef* getter, CScriptRef* setter)
    {
        VXObjectBase* pair = VXObjectBase_Alloc(2, VALUE_UNSET, OBJECT_KIND_ACCESSOR_PAIR, true);
        m_objects.push_back(pair);
        // Slot 0 is the getter and slot 1 the setter. For a null argument the slot stays as the
        // allocation left it, which the accessor code has to treat as missing.
        if (getter)
            pair->slots[0] = ObjectValue(getter, VALUE_ACCESSOR);
        if (setter)
            pair->slots[1] = ObjectValue(setter, VALUE_ACCESSOR);
        return pair;
    }

    std::vector<VXObjectBase*> m_objects;
};

// Reads through GetMemberForRead, which gives the target's value. FindMember would give the native
// property itself, as the indexing test further down relies on.
const RValue* RefMember(CWeakRef* weakRef)
{
    return weakRef->GetMemberForRead(Slot("ref"));
}

TEST_F(MethodTest, WeakRefReadsItsTargetUntilTheTargetIsFreed)
{
    // Allocated directly because the test frees it halfway; the fixture would otherwise release it
    // again.
    VXObjectBase* target = VXObjectBase_Alloc(2, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    CWeakRef* first = WeakRef_Create(target);
    CWeakRef* second = WeakRef_Create(target);
    EXPECT_STREQ(first->className, "WeakRef");
    EXPECT_EQ(target->weakRefCount, 2);
    EXPECT_EQ(RValue_Kind(RefMember(first)), VALUE_OBJECT);
    EXPECT_EQ(RefMember(first)->obj, target);

    // Freeing the target has to reach both weak references through the target's own list and null
    // their pointers. If one were missed, it would go on pointing at freed memory.
    VXObjectBase_Release(target, true);
    EXPECT_EQ(first->target, nullptr);
    EXPECT_EQ(second->target, nullptr);
    EXPECT_EQ(RValue_Kind(RefMember(first)), VALUE_UNDEFINED);
    EXPECT_EQ(RValue_Kind(RefMember(second)), VALUE_UNDEFINED);
    VXObjectBase_Release(first, false);
    VXObjectBase_Release(second, false);
}

// Read by key, as a game's w[$ "ref"] reads it, the native property gives
// its value: the property itself, whose slots hold the engine's pointers
// and its owner's address, never reaches the game to be written or kept.
TEST_F(MethodTest, WeakRefReadByKeyGivesItsTargetNotItsProperty)
{
    VXObjectBase* target = NewStruct();
    CWeakRef* weakRef = WeakRef_Create(target);
    RValue out;
    RValue_SetUndefined(&out);
    JS_GetPropertyValue(weakRef, &out, "ref");
    ASSERT_EQ(RValue_Kind(&out), VALUE_OBJECT);
    EXPECT_EQ(out.obj, target);
    // This cuts the link while the target is still alive, so the undefined read below comes from
    // the cleared link and not from the target's death.
    target->ClearWeakRefs();
    JS_GetPropertyValue(weakRef, &out, "ref");
    EXPECT_EQ(RValue_Kind(&out), VALUE_UNDEFINED);
    VXObjectBase_Release(weakRef, false);
}

// variable_struct_set_post gives the value the member held, as a read gives
// it: the native property is read through its getter, not handed out, also
// where the write fails quietly (errors held back while a conversion runs
// game code), since the property's owner slot is a bare address.
TEST_F(MethodTest, WeakRefWrittenByNameGivesItsTargetAsTheValueBefore)
{
    VXObjectBase* target = NewStruct();
    CWeakRef* weakRef = WeakRef_Create(target);
    RValue zero;
    RValue_SetReal(&zero, 0);
    RValue previous;
    {
        // Errors are held back just for the write. The checks on the value before run after the
        // scope has ended.
        const ErrorSuppressScope quiet;
        Variable_WriteNamed(weakRef, Variable_IdForWrite("ref"), &zero, &previous);
    }
    ASSERT_EQ(RValue_Kind(&previous), VALUE_OBJECT);
    EXPECT_EQ(previous.obj, target);
    RValue_Free(&previous);
    VXObjectBase_Release(weakRef, false);
}

TEST_F(MethodTest, RetargetedWeakRefSurvivesItsOldTarget)
{
    VXObjectBase* oldTarget = VXObjectBase_Alloc(2, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    VXObjectBase* newTarget = NewStruct();
    CWeakRef* weakRef = WeakRef_Create(oldTarget);
    CWeakRef* other = WeakRef_Create(oldTarget);
    // Moving a weak reference takes two calls here: SetTarget changes the pointer, and AddWeakRef
    // enters it in the new target's list.
    weakRef->SetTarget(newTarget);
    newTarget->AddWeakRef(weakRef);
    // The moved reference must have left the old target's list. It was registered first, so the
    // remaining one has to be found at index 0, with no gap before it.
    ASSERT_EQ(oldTarget->weakRefCount, 1);
    EXPECT_EQ(oldTarget->weakRefs[0], other);

    // If the old target still listed the moved reference, this release would clear a pointer that
    // now belongs to the new target.
    VXObjectBase_Release(oldTarget, true);
    EXPECT_EQ(weakRef->target, newTarget);
    EXPECT_EQ(RefMember(weakRef)->obj, newTarget);

    VXObjectBase_Release(weakRef, false);
    // A dying weak reference takes itself off its target's list. Otherwise the target would later
    // try to clear a freed object.
    EXPECT_EQ(newTarget->weakRefCount, 0);
    VXObjectBase_Release(other, false);
}

TEST_F(MethodTest, WeakRefClearedByItsTargetAndIndexingItsRefIsAnError)
{
    VXObjectBase* target = NewStruct();
    CWeakRef* weakRef = WeakRef_Create(target);
    // FindMember returns the native property and not the target, which is what makes the indexed
    // read below an error.
    RValue* ref = weakRef->FindMember(Slot("ref"));
    ErrorCapture errors;
    RValue result;
    RValue_SetUndefined(&result);
    RValue_GetIndexed(&result, ref, weakRef, 0, false, false);
    EXPECT_EQ(errors.Last(), "trying to index a property which is not an array");

    target->ClearWeakRefs();
    EXPECT_EQ(target->weakRefCount, 0);
    EXPECT_EQ(RValue_Kind(RefMember(weakRef)), VALUE_UNDEFINED);
    VXObjectBase_Release(weakRef, false);
}

TEST_F(MethodTest, RootContainerShrinksAsRootsLeaveButNeverBelowEight)
{
    GCObjectContainer* saved = g_pGlobalContainer;
    // With no container at all, adding and removing a root must still be harmless. The fixture's
    // container is set aside so that the new one starts with a known count.
    g_pGlobalContainer = nullptr;
    VXObjectBase* early = NewStruct();
    GC_AddRoot(early);
    GC_RemoveRoot(early);

    auto* container = new GCObjectContainer();
    g_pGlobalContainer = container;
    std::vector<VXObjectBase*> roots;
    for (int i = 0; i < 40; ++i) {
        roots.push_back(NewStruct());
        GC_AddRoot(roots.back());
    }
    EXPECT_EQ(container->set->count, 40);
    EXPECT_EQ(container->set->capacity, 128);
    struct Step {
        int remaining;
        int32_t capacity;
    };
    // The capacity halves once fewer than a quarter of the places are used: 32 of 128 stays, 31 of
    // 128 becomes 64, 15 of 64 becomes 32. It stops at 8 even when the set is empty. The steps
    // share one shrinking list, so they must be in falling order.
    for (const Step step : {Step{32, 128}, Step{31, 64}, Step{15, 32}, Step{7, 16}, Step{3, 8}, Step{0, 8}}) {
        while (int(roots.size()) > step.remaining) {
            GC_RemoveRoot(roots.back());
            roots.pop_back();
        }
        EXPECT_EQ(container->set->count, step.remaining);
        EXPECT_EQ(container->set->capacity, step.capacity) << step.remaining;
    }
    // The saved container goes back first, so the global pointer does not refer to the test's
    // container while that is being released.
    g_pGlobalContainer = saved;
    VXObjectBase_Release(container, false);
}

TEST_F(MethodTest, MethodsShareTheMethodPrototypeWhoseToStringNamesThem)
{
    auto* method = new CScriptRef(2, VALUE_UNSET);
    auto* other = new CScriptRef(2, VALUE_UNSET);
    VXObjectBase* prototype = Method_GetPrototype();
    EXPECT_EQ(method->prototype, prototype);
    EXPECT_EQ(other->prototype, prototype);
    EXPECT_STREQ(prototype->className, "[[Method]]");
    // The shared prototype is held as a root, so it does not depend on any one method staying
    // alive.
    EXPECT_NE(g_pGlobalContainer->set->Find(prototype), nullptr);
    EXPECT_EQ(RValue_Kind(&method->boundSelf), VALUE_UNSET);
    EXPECT_GE(method->tableIndex, 0);

    const RValue* toString = prototype->FindMember(Slot("toString"));
    ASSERT_TRUE(JS_IsCallable(toString));
    RValue text;
    RValue_SetUndefined(&text);
    // The method is passed as self, and toString takes the name from it. Without a name the text
    // is just "function"; once the name is set, the same call gives "function scr_move".
    Method_CallIfMethod(method, &text, toString, 0, nullptr);
    EXPECT_EQ(Text(text), "function");
    method->name = "scr_move";
    Method_CallIfMethod(method, &text, toString, 0, nullptr);
    EXPECT_EQ(Text(text), "function scr_move");
    RValue_Free(&text);

    VXObjectBase_Release(method, false);
    VXObjectBase_Release(other, false);
}

TEST_F(MethodTest, CallFunctionTakesTheBoundSelfAndEachCallPath)
{
    VXObjectBase* caller = NewStruct();
    VXObjectBase* bound = NewStruct();
    RValue args[20];
    // Argument i holds i + 1, so the value of the last argument equals the number of arguments
    // passed.
    for (int i = 0; i < 20; ++i)
        args[i] = Real(i + 1);
    RValue result = Real(-1);

    CScriptRef* native = Function_CreateNative(NativeFunction, 2, false);
    EXPECT_EQ(JS_CallFunction(caller, nullptr, &result, native, 1, args), 0);
    EXPECT_EQ(result.real, 11.0);
    EXPECT_EQ(g_Call.self, caller);
    // The caller is on top of the root stack while the function runs, which keeps it reachable if
    // a collection happens during the call.
    EXPECT_EQ(g_Call.rootTop, caller);
    EXPECT_EQ(g_Call.firstArgument, 1.0);
    EXPECT_EQ(native->FindMember(Slot("length"))->real, 2.0);

    // A bound self replaces the caller as self, while other is still the caller that was passed
    // in. In the first call boundSelf was unset and the caller itself was self.
    native->boundSelf = ObjectValue(bound);
    JS_CallFunction(caller, caller, &result, native, 0, args);
    EXPECT_EQ(g_Call.self, bound);
    EXPECT_EQ(g_Call.other, caller);

    auto* compiled = new CScriptRef(2, VALUE_UNSET);
    compiled->compiled = CompiledFunction;
    // For a count of 3 the last argument is args[2], which is 3, and for 20 it is args[19], which
    // is 20. The larger count uses the whole array, so longer lists are covered too.
    for (int count : {3, 20}) {
        JS_CallFunction(caller, caller, &result, compiled, count, args);
        EXPECT_EQ(result.real, 22.0);
        EXPECT_EQ(g_Call.argc, count);
        EXPECT_EQ(g_Call.firstArgument, double(count));
    }

    // A script with neither bytecode nor a compiled body runs nothing, even
    // when the function value carries a compiled pointer of its own.
    CScript bodiless("bodiless");
    auto* scripted = new CScriptRef(2, VALUE_UNSET);
    // The function value points at a script on the test's stack, so it has to be released before
    // the test returns.
    scripted->script = &bodiless;
    scripted->compiled = CompiledFunction;
    // Neither path writes -1, so finding it afterwards shows that the result was left alone. The
    // status is still 0: having nothing to run is not a failure.
    result = Real(-1);
    const int before = g_Call.count;
    EXPECT_EQ(JS_CallFunction(caller, caller, &result, scripted, 0, args), 0);
    EXPECT_EQ(g_Call.count, before);
    EXPECT_EQ(result.real, -1.0);

    // A plain struct is an object but not a method, so the call is refused with status 1.
    RValue plain = ObjectValue(caller);
    EXPECT_EQ(Method_CallIfMethod(caller, &result, &plain, 0, nullptr), 1);
    for (VXObjectBase* method : {static_cast<VXObjectBase*>(native), static_cast<VXObjectBase*>(compiled),
                                 static_cast<VXObjectBase*>(scripted)})
        VXObjectBase_Release(method, false);
}

TEST_F(MethodTest, IsCallableOnlyForMethodsAndReportsOddKinds)
{
    auto* method = new CScriptRef(2, VALUE_UNSET);
    VXObjectBase* plain = NewStruct();
    RValue text;
    RValue_SetUndefined(&text);
    RValue_SetString(&text, "f");
    // The fields are filled by hand, with no array behind them. JS_IsCallable has to decide by the
    // kind alone and must not follow the pointer.
    RValue array;
    array.arr = nullptr;
    array.flags = 0;
    array.kind = VALUE_ARRAY;
    struct Case {
        RValue value;
        bool callable;
        std::string message;
    };
    RValue unset;
    RValue_SetUnset(&unset);
    // Not being callable is normally silent, also for a null object and for unset. The array is
    // the one kind here that adds a message to its false answer.
    const std::vector<Case> cases = {
        {ObjectValue(method), true, ""},
        {ObjectValue(plain), false, ""},
        {ObjectValue(nullptr), false, ""},
        {Real(1), false, ""},
        {text, false, ""},
        {unset, false, ""},
        {array, false, "unhandled type for JS_IsCallable 2"},
    };
    ErrorCapture errors;
    for (const Case& c : cases) {
        // Cleared for each case, so that a message from an earlier value cannot pass for one from
        // this value.
        errors.Clear();
        EXPECT_EQ(JS_IsCallable(&c.value), c.callable) << c.value.kind;
        EXPECT_EQ(errors.Last(), c.message);
    }
    RValue_Free(&text);
    VXObjectBase_Release(method, false);
}

TEST_F(MethodTest, HasInstanceWalksTheValuesPrototypeChain)
{
    // The last argument asks for a function that can construct, which gives it the construct
    // pointer used below.
    CScriptRef* function = Function_CreateNative(NativeFunction, 0, true);
    ASSERT_NE(function->construct, nullptr);
    RValue made;
    RValue_SetUndefined(&made);
    function->construct(&made, function, nullptr, 0, nullptr);
    ASSERT_EQ(RValue_Kind(&made), VALUE_OBJECT);
    EXPECT_STREQ(made.obj->className, "Object");
    VXObjectBase* prototype = NewStruct();
    VXObjectBase* child = NewStruct();
    VXObjectBase* grandchild = NewStruct();
    VXObjectBase* stranger = NewStruct();
    child->prototype = prototype;
    grandchild->prototype = child;

    const RValue grandchildValue = ObjectValue(grandchild);
    // The function has no prototype object in slot 0 yet, so the question cannot be answered. That
    // is reported as 2, which a caller must not take for a yes.
    EXPECT_EQ(JS_HasInstance(function, &grandchildValue), 2);
    *function->FindOrAllocMember(0) = ObjectValue(prototype);
    // The walk goes from grandchild to child to prototype, so a match two steps up the chain
    // counts.
    EXPECT_EQ(JS_HasInstance(function, &grandchildValue), 1);
    const RValue prototypeValue = ObjectValue(prototype);
    // The walk starts at the value's prototype and not at the value, so the prototype object is
    // not an instance of its own function.
    EXPECT_EQ(JS_HasInstance(function, &prototypeValue), 0);
    const RValue strangerValue = ObjectValue(stranger);
    EXPECT_EQ(JS_HasInstance(function, &strangerValue), 0);
    const RValue number = Real(3);
    EXPECT_EQ(JS_HasInstance(function, &number), 0);
    VXObjectBase_Release(function, false);
}

// The define hook on a member that holds current (flags included) when it is set.
struct DefineCase {
    const char* rule;
    bool hasCurrent;
    RValue current;
    RValue proposed;
    bool extensible;
    // 1 means the definition was accepted and 0 that it was refused. For refused cases the test
    // repeats the call in its throwing form, which must give 2.
    int expected;
    uint32_t storedFlags;
    // A 0 here means that no number may be stored at all; the flags are then not checked.
    double storedValue;
};

TEST_F(MethodTest, DefineFollowsTheAttributeRules)
{
    RValue unset;
    RValue_SetUnset(&unset);
    RValue undefined;
    RValue_SetUndefined(&undefined);
    // In the flags 1 is enumerable, 2 configurable and 4 writable. With 4 alone the value may
    // change from 1 to 2, but the flags may not, so proposing 6 is refused. With 2 set, both value
    // and flags may change, even to flags that lock the member from then on.
    const std::vector<DefineCase> cases = {
        {"new member", false, {}, Real(1, 7), true, 1, 7, 1},
        {"new member, not extensible", false, {}, Real(1, 7), false, 0, 0, 0},
        {"undefined counts as missing", true, undefined, Real(1, 7), false, 0, 0, 0},
        {"unset proposal changes nothing", true, Real(1, 0), unset, true, 1, 0, 1},
        {"same value and flags", true, Real(1, 0), Real(1, 0), true, 1, 0, 1},
        {"frozen refuses another value", true, Real(1, 0), Real(2, 0), true, 0, 0, 1},
        {"frozen refuses writable", true, Real(1, 0), Real(1, 4), true, 0, 0, 1},
        {"not configurable refuses configurable", true, Real(1, 4), Real(1, 6), true, 0, 4, 1},
        {"not configurable keeps enumerable", true, Real(1, 5), Real(1, 4), true, 0, 5, 1},
        {"writable takes a new value", true, Real(1, 4), Real(2, 4), true, 1, 4, 2},
        {"configurable takes anything", true, Real(1, 2), Real(2, 5), true, 1, 5, 2},
    };
    for (const DefineCase& c : cases) {
        SCOPED_TRACE(c.rule);
        VXObjectBase* object = NewPlainObject();
        if (c.hasCurrent)
            *object->FindOrAllocMember(Slot("defined")) = c.current;
        if (!c.extensible)
            object->flags &= ~OBJECT_FLAG_EXTENSIBLE;
        RValue proposed = c.proposed;
        EXPECT_EQ(JS_DefineOwnPropertyDefault(object, "defined", &proposed, false), c.expected);
        if (c.expected == 0) {
            // The second refusal must not change the member either: the stored value and flags are
            // checked after both attempts.
            EXPECT_EQ(JS_DefineOwnPropertyDefault(object, "defined", &proposed, true), 2);
        }
        const RValue* stored = object->FindMember(Slot("defined"));
        if (c.storedValue == 0) {
            EXPECT_TRUE(!stored || RValue_Kind(stored) != VALUE_REAL);
            continue;
        }
        ASSERT_NE(stored, nullptr);
        EXPECT_EQ(stored->real, c.storedValue);
        EXPECT_EQ(stored->flags, c.storedFlags);
    }
}

TEST_F(MethodTest, DefineBetweenDataAndAccessorNeedsConfigurable)
{
    VXObjectBase* pair = NewAccessorPair(nullptr, nullptr);
    VXObjectBase* fixed = NewPlainObject();
    // Flag 1 lacks the configurable bit, so a data member cannot be turned into an accessor. The
    // second object starts with flag 2 and allows it.
    RValue current = Real(1, 1);
    *fixed->FindOrAllocMember(Slot("defined")) = current;
    RValue accessor = ObjectValue(pair);
    accessor.flags = 7;
    EXPECT_EQ(JS_DefineOwnPropertyDefault(fixed, "defined", &accessor, false), 0);

    VXObjectBase* loose = NewPlainObject();
    current = Real(1, 2);
    *loose->FindOrAllocMember(Slot("defined")) = current;
    EXPECT_EQ(JS_DefineOwnPropertyDefault(loose, "defined", &accessor, false), 1);
    const RValue* stored = loose->FindMember(Slot("defined"));
    EXPECT_EQ(stored->obj, pair);
    // The proposal had flags 7, but 6 is stored: the lowest bit is not taken over from the
    // proposal when the member changes from data to accessor.
    EXPECT_EQ(stored->flags, 6u);

    ErrorCapture errors;
    // The member is an accessor by now, so the same call takes another path: it is accepted, but
    // it also leaves a message.
    EXPECT_EQ(JS_DefineOwnPropertyDefault(loose, "defined", &accessor, false), 1);
    EXPECT_EQ(errors.Last(), "these are both accessors i guess??");
}

TEST_F(MethodTest, DeleteAnswersByTheConfigurableBit)
{
    struct Case {
        const char* rule;
        bool present;
        uint32_t flags;
        bool strict;
        bool answer;
        std::string message;
    };
    // Deleting a missing member answers true, since nothing is left to remove. A refusal is silent
    // in ordinary code and reported in strict code, but the answer is false either way.
    const std::vector<Case> cases = {
        {"missing", false, 0, true, true, ""},
        {"configurable", true, FLAG_CONFIGURABLE, true, true, ""},
        {"ordinary struct member", true, 0, false, false, ""},
        {"ordinary member in strict code", true, 0, true, false,
         "Trying to delete a non-configurable variable in a strict mode script."},
    };
    ErrorCapture errors;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        errors.Clear();
        VXObjectBase* object = NewPlainObject();
        if (c.present)
            object->AddString("deleted", "value", c.flags);
        RValue out;
        JS_DeletePropertyDefault(object, &out, "deleted", c.strict);
        EXPECT_EQ(RValue_Kind(&out), VALUE_BOOL);
        EXPECT_EQ(out.real != 0, c.answer);
        EXPECT_EQ(errors.Last(), c.message);
        const RValue* member = object->FindMember(Slot("deleted"));
        if (c.present) {
            // A deleted member keeps its slot and becomes unset instead of vanishing from the
            // object. A refused one still holds its string.
            EXPECT_EQ(RValue_Kind(member), c.answer ? VALUE_UNSET : VALUE_STRING);
        }
    }
}

TEST_F(MethodTest, DeleteOfAnElementClearsItWithinTheCount)
{
    VXObjectBase* arguments = NewPlainObject();
    // The class name and the elements object in slot 1 are what make digit names refer to
    // elements, so this object is built by hand with just those two.
    arguments->className = "Arguments";
    VXObjectBase* elements = VXObjectBase_Alloc(0, VALUE_UNDEFINED, OBJECT_KIND_STRUCT, false);
    m_objects.push_back(elements);
    const RValue one = Real(1);
    elements->SetSlotAt(0, &one);
    elements->SetSlotAt(1, &one);
    *arguments->FindOrAllocMember(1) = ObjectValue(elements);
    RValue out;
    JS_DeletePropertyDefault(arguments, &out, "1", true);
    EXPECT_EQ(out.real, 1.0);
    // Deleting an element sets it to undefined and moves nothing, so index 0 keeps its value.
    EXPECT_EQ(RValue_Kind(&elements->slots[1]), VALUE_UNDEFINED);
    EXPECT_EQ(elements->slots[0].real, 1.0);
    // There are two elements, so index 2 is past the end and the answer is false, unlike the
    // missing ordinary member, which answers true.
    JS_DeletePropertyDefault(arguments, &out, "2", true);
    EXPECT_EQ(out.real, 0.0);
}

TEST_F(MethodTest, ArgumentsObjectHoldsTheValuesPaddedToTheCalleesLength)
{
    // The 3 is the callee's declared length. With two values passed, the elements are padded to
    // three.
    CScriptRef* callee = Function_CreateNative(NativeFunction, 3, false);
    m_objects.push_back(callee);
    const RValue values[] = {Real(4), Real(5)};
    RValue made;
    JS_CreateArgumentsObject(&made, callee, 2, values, false);
    VXObjectBase* arguments = made.obj;
    m_objects.push_back(arguments);
    EXPECT_STREQ(arguments->className, "Arguments");
    const struct {
        const char* name;
        uint32_t kind;
        double real;
        uint32_t flags;
    } cases[] = {
        {"length", VALUE_REAL, 2, 6}, {"0", VALUE_REAL, 4, 7},
        {"1", VALUE_REAL, 5, 7},      {"2", VALUE_UNDEFINED, 0, 0},  // padding up to the callee's length
        {"3", VALUE_UNSET, 0, 0},  // past the elements: no such member
    };
    for (const auto& c : cases) {
        RValue out;
        JS_GetProperty(arguments, &out, c.name);
        EXPECT_EQ(RValue_Kind(&out), c.kind) << c.name;
        // Flags are compared for numbers only. Elements have 7, while length has 6 and so lacks
        // the enumerable bit.
        if (c.kind == VALUE_REAL) {
            EXPECT_EQ(out.real, c.real) << c.name;
            EXPECT_EQ(out.flags, c.flags) << c.name;
        }
    }
    RValue out;
    JS_GetProperty(arguments, &out, "callee");
    EXPECT_EQ(out.obj, callee);
    EXPECT_EQ(out.flags, 6u);

    // A put of an element stores there; another digit name is an ordinary member.
    RValue seven = Real(7);
    JS_PutProperty(arguments, &seven, "1", true);
    JS_PutProperty(arguments, &seven, "3", true);
    int32_t count = 0;
    VXObjectBase* elements = JS_ArgumentsElements(arguments, &count);
    ASSERT_NE(elements, nullptr);
    // The count is the number of values passed and leaves out the padding: 2 of 3 slots. Storing
    // to "3" changes neither, as it is no element.
    EXPECT_EQ(count, 2);
    EXPECT_EQ(elements->slotCount, 3);
    EXPECT_EQ(elements->slots[1].real, 7.0);
    JS_GetProperty(arguments, &out, "3");
    EXPECT_EQ(out.real, 7.0);

    RValue bare;
    // The last argument leaves out the callee member. The elements are still padded to the
    // callee's length, so with one value passed, "2" reads as undefined and not as unset.
    JS_CreateArgumentsObject(&bare, callee, 1, values, true);
    m_objects.push_back(bare.obj);
    JS_GetProperty(bare.obj, &out, "callee");
    EXPECT_EQ(RValue_Kind(&out), VALUE_UNSET);
    JS_GetProperty(bare.obj, &out, "2");
    EXPECT_EQ(RValue_Kind(&out), VALUE_UNDEFINED);
}

void Getter(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue*)
{
    Record(self, other, argc, 0);
    RValue_SetReal(&result, 5);
}

// SetUp does not reset this, so a test has to set it itself before checking that no setter ran.
double g_SetterValue = 0;
// Reads args[0] without looking at argc, so it must be called with a value. The 99 it returns is
// not used by a put.
void Setter(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args)
{
    Record(self, other, argc, args[0].real);
    g_SetterValue = args[0].real;
    RValue_SetReal(&result, 99);
}

TEST_F(MethodTest, PropertiesAlongTheChainAndThroughAccessors)
{
    CScriptRef* getter = Function_CreateNative(Getter, 0, false);
    CScriptRef* setter = Function_CreateNative(Setter, 1, false);
    VXObjectBase* readWrite = NewAccessorPair(getter, setter);
    VXObjectBase* readOnly = NewAccessorPair(getter, nullptr);
    VXObjectBase* prototype = NewPlainObject();
    VXObjectBase* object = NewPlainObject();
    object->prototype = prototype;
    prototype->AddObject("both", readWrite, 7);
    prototype->AddObject("onlyGet", readOnly, 7);
    prototype->AddReal("inherited", 4, FLAG_WRITABLE);
    prototype->AddReal("frozen", 4, 0);

    RValue out;
    JS_GetProperty(object, &out, "inherited");
    EXPECT_EQ(out.real, 4.0);
    JS_GetProperty(object, &out, "nowhere");
    EXPECT_EQ(RValue_Kind(&out), VALUE_UNSET);
    JS_GetPropertyValue(object, &out, "both");
    EXPECT_EQ(out.real, 5.0);
    // The getter was found on the prototype, yet it runs with the object that was read as self.
    // The setter check below expects the same.
    EXPECT_EQ(g_Call.self, object);

    EXPECT_TRUE(JS_CanPut(object, "both"));
    EXPECT_TRUE(JS_CanPut(object, "inherited"));
    // A member that is not writable blocks the put even when it is inherited, while a name found
    // nowhere on the chain may be put.
    EXPECT_FALSE(JS_CanPut(object, "frozen"));
    EXPECT_TRUE(JS_CanPut(object, "fresh"));

    RValue value = Real(8);
    JS_PutProperty(object, &value, "both", true);
    EXPECT_EQ(g_SetterValue, 8.0);
    EXPECT_EQ(g_Call.self, object);
    // The inherited setter took the write, so no member of that name may appear on the object
    // itself.
    EXPECT_EQ(object->FindMember(Slot("both")), nullptr);

    JS_PutProperty(object, &value, "inherited", true);
    EXPECT_EQ(object->FindMember(Slot("inherited"))->real, 8.0);
    // Putting over an inherited data member creates an own one with all three flags, whatever the
    // prototype's flags were. The prototype keeps its 4.
    EXPECT_EQ(object->FindMember(Slot("inherited"))->flags, 7u);
    EXPECT_EQ(prototype->FindMember(Slot("inherited"))->real, 4.0);

    // An inherited getter-only pair takes the write and does nothing; an own one refuses it.
    ErrorCapture errors;
    g_SetterValue = 0;
    JS_PutProperty(object, &value, "onlyGet", true);
    EXPECT_TRUE(errors.Messages().empty());
    EXPECT_EQ(g_SetterValue, 0.0);
    object->AddObject("ownGet", readOnly, 7);
    JS_PutProperty(object, &value, "ownGet", true);
    EXPECT_EQ(errors.Last(), "NoMessage");
    errors.Clear();
    // Without strict mode the refused put is silent, so the unchanged 4 on the prototype is the
    // proof that nothing was written.
    JS_PutProperty(object, &value, "frozen", false);
    EXPECT_TRUE(errors.Messages().empty());
    EXPECT_EQ(prototype->FindMember(Slot("frozen"))->real, 4.0);

    RValue accessor = ObjectValue(readOnly);
    JS_CallSetter(object, &value, &accessor);
    EXPECT_EQ(RValue_Kind(&accessor), VALUE_OBJECT);
    VXObjectBase* getterless = NewAccessorPair(nullptr, setter);
    accessor = ObjectValue(getterless);
    // Starts as 3 to show that a pair without a getter actively writes undefined and does not just
    // leave out alone.
    out = Real(3);
    JS_CallGetter(object, &out, &accessor);
    EXPECT_EQ(RValue_Kind(&out), VALUE_UNDEFINED);
    VXObjectBase_Release(getter, false);
    VXObjectBase_Release(setter, false);
}

// A getter or setter with neither a script nor a builtin (a method of a
// compiled function) runs nothing, whatever pointer game code stored in its
// members: a pointer value names no code.
TEST_F(MethodTest, AnAccessorFunctionWithoutScriptOrBuiltinCallsNoPointer)
{
    RValue function;
    RValue_NewMethod(&function, CompiledFunction, nullptr);
    m_objects.push_back(function.obj);
    // Built by hand as a pointer value with an arbitrary address. Calling it would crash the test,
    // so getting to the checks at the end is part of the proof.
    RValue forged;
    forged.v64 = 4096;
    forged.flags = 0;
    forged.kind = VALUE_PTR;
    // As variable_struct_set(f, "[[Call_Cpp_Builtin]]", ptr(4096)) stores it.
    Variable_WriteNamed(function.obj, Variable_IdForWrite("[[Call_Cpp_Builtin]]"), &forged, nullptr);
    auto* method = static_cast<CScriptRef*>(function.obj);
    // One method serves as getter and setter, so the read and the put below cover both ways into
    // the accessor.
    VXObjectBase* pair = NewAccessorPair(method, method);
    VXObjectBase* object = NewPlainObject();
    object->AddObject("forged", pair, 7);

    RValue out = Real(3);
    JS_GetPropertyValue(object, &out, "forged");
    EXPECT_EQ(RValue_Kind(&out), VALUE_UNDEFINED);
    RValue value = Real(8);
    JS_PutProperty(object, &value, "forged", false);
    EXPECT_EQ(g_Call.count, 0);
    // The put must not replace the accessor with the 8 either: the member still holds the pair.
    EXPECT_EQ(object->FindMember(Slot("forged"))->obj, pair);
}

}  // namespace
