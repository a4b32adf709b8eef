// The method and weak-reference builtins through their rows: what a method
// value gives back, and which runs of an array weak_ref_any_alive reads.
#include "tests/support/BuiltinsTestSupport.h"

namespace {

// Gives a method value something to point at. The tests only inspect the method and do not call
// it, so the result is handed back untouched.
RValue& MethodDoingNothing(VXObjectBase*, VXObjectBase*, RValue& result, int, RValue**)
{
    return result;
}

// 1 for true, 0 for false, -1 for undefined, -2 for anything else.
int TruthOf(const Val& value)
{
    // Undefined is kept apart from false because the weak-reference builtins use it for "no
    // answer", which a plain truth test would merge with a dead reference.
    if (value.Kind() == VALUE_UNDEFINED)
        return -1;
    if (value.Kind() != VALUE_BOOL)
        return -2;
    return value.v.real != 0 ? 1 : 0;
}

class MethodBuiltinsTest : public BuiltinsTest {
protected:
    VXObjectBase* NewStruct() { return VXObjectBase_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false); }

    // A weak reference to a live struct, or to one already freed.
    Val WeakRef(bool alive)
    {
        // The reference is made while the target still lives, and only then is the target
        // released. A dead reference is therefore one that outlived its struct, not one created
        // empty.
        VXObjectBase* target = NewStruct();
        Val weak = Object(WeakRef_Create(target));
        if (!alive)
            VXObjectBase_Release(target, true);
        return weak;
    }
};

TEST_F(MethodBuiltinsTest, AMethodGivesItsFunctionIndexAndTheSelfItIsBoundTo)
{
    int32_t abs = -1;
    // The index is looked up by name rather than written as a number, so the test does not depend
    // on the order of the builtin table. ASSERT stops the test here, since the steps below would
    // otherwise use -1.
    ASSERT_TRUE(Function_Find("abs", &abs));
    // An undefined target leaves the method unbound, which is why its self reads as undefined
    // below.
    const Val native = Call("method", {Undefined(), Real(abs)});
    ASSERT_EQ(native.Kind(), VALUE_OBJECT);
    EXPECT_EQ(Number(Call("method_get_index", {native})), abs);
    EXPECT_EQ(Call("method_get_self", {native}).Kind(), VALUE_UNDEFINED);

    VXObjectBase* holder = NewStruct();
    Val bound;
    // Built directly from a C++ function and a holder, this method has a self to give back. The
    // pointer comparison below requires the holder itself, not a copy.
    RValue_NewMethod(&bound.v, MethodDoingNothing, holder);
    const Val self = Call("method_get_self", {bound});
    ASSERT_EQ(self.Kind(), VALUE_OBJECT);
    EXPECT_EQ(self.v.obj, holder);

    // A number or a text that is no method gives undefined and no message, even when it is a valid
    // index or name of a builtin.
    EXPECT_EQ(Call("method_get_index", {Real(abs)}).Kind(), VALUE_UNDEFINED);
    EXPECT_EQ(Call("method_get_self", {Str("abs")}).Kind(), VALUE_UNDEFINED);
    EXPECT_TRUE(m_errors.Messages().empty());
}

// The low 24 bits name a builtin before bit 24 is looked at; past the
// builtins that bit names nothing.
TEST_F(MethodBuiltinsTest, ABuiltinIndexIsReadBeforeBit24)
{
    int32_t abs = -1;
    ASSERT_TRUE(Function_Find("abs", &abs));
    // 0x1000000 is bit 24 alone. The index read back is abs without that bit, so the two ways of
    // writing it make the same method.
    const Val native = Call("method", {Undefined(), Real(0x1000000 + abs)});
    ASSERT_EQ(native.Kind(), VALUE_OBJECT);
    EXPECT_EQ(Number(Call("method_get_index", {native})), abs);
    // With 100000 in the low bits no builtin matches, and the answer is undefined without an
    // error.
    EXPECT_EQ(Call("method", {Undefined(), Real(0x1000000 + 100000)}).Kind(), VALUE_UNDEFINED);
    EXPECT_TRUE(m_errors.Messages().empty());
}

TEST_F(MethodBuiltinsTest, AMethodForATargetThatNamesNoInstanceIsAnError)
{
    // The function index 0 is not what fails here: the message is about the target, an id that no
    // instance has.
    EXPECT_EQ(Call("method", {Real(100123), Real(0)}).Kind(), VALUE_UNDEFINED);
    EXPECT_EQ(m_errors.Last(), "Unable to find instance for id 100123");
}

TEST_F(MethodBuiltinsTest, AWeakReferenceTellsWhetherItsTargetLives)
{
    const Val made = Call("weak_ref_create", {Object(NewStruct())});
    ASSERT_EQ(made.Kind(), VALUE_OBJECT);
    EXPECT_EQ(made.v.obj->objectKind, OBJECT_KIND_WEAKREF);
    EXPECT_EQ(TruthOf(Call("weak_ref_alive", {made})), 1);
    EXPECT_EQ(TruthOf(Call("weak_ref_alive", {WeakRef(false)})), 0);
    // A live struct that is not a weak reference gives undefined, neither true nor false.
    EXPECT_EQ(TruthOf(Call("weak_ref_alive", {Object(NewStruct())})), -1);
    EXPECT_TRUE(m_errors.Messages().empty());

    // The second row has a valid first argument, so only the extra argument can cause its error.
    const struct {
        std::vector<Val> args;
        const char* error;
    } faults[] = {
        {{Real(1)}, "invalid argument passed to weak_ref_create"},
        {{Object(NewStruct()), Real(1)}, "incorrect number of arguments to weak_ref_create"},
    };
    for (const auto& fault : faults) {
        EXPECT_EQ(Call("weak_ref_create", fault.args).Kind(), VALUE_UNDEFINED);
        EXPECT_EQ(m_errors.Last(), fault.error);
    }
}

TEST_F(MethodBuiltinsTest, AnyAliveReadsTheRunThatStartAndCountName)
{
    // Only the middle reference is alive, so the answer tells whether index 1 was inside the run.
    const Val refs = ArrayOf({WeakRef(false), WeakRef(true), WeakRef(false)});
    // Without a count the run goes to the end of the array. A negative start does not count from
    // the end: -1 with count 2 covers -1 and 0 and finds only a dead reference, while count 3
    // reaches index 1 and gives true. An empty run, or a start at the length, gives undefined. So
    // does a run holding something other than a weak reference, even after a live one, but such an
    // element before the start is ignored.
    const struct {
        std::vector<Val> args;
        int truth;
    } cases[] = {
        {{refs}, 1},
        {{refs, Real(0), Real(1)}, 0},
        {{refs, Real(1), Real(1)}, 1},
        {{refs, Real(2)}, 0},
        {{refs, Real(3)}, -1},
        {{refs, Real(-1), Real(2)}, 0},
        {{refs, Real(-1), Real(3)}, 1},
        {{refs, Real(0), Real(0)}, -1},
        {{ArrayOf({WeakRef(true), Real(1)})}, -1},
        {{ArrayOf({Real(1), WeakRef(true)}), Real(1)}, 1},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(TruthOf(Call("weak_ref_any_alive", cases[i].args)), cases[i].truth) << "case " << i;
    EXPECT_TRUE(m_errors.Messages().empty());

    // These are faults in the call itself and report an error, unlike the undefined answers above.
    // The last row has the array kind but no array behind it, so it gets past the kind check and
    // fails with a message of its own.
    const struct {
        std::vector<Val> args;
        const char* error;
    } faults[] = {
        {{Real(1)}, "first argument to weak_ref_any_alive is not an array"},
        {{refs, Real(0), Real(1), Real(1)}, "incorrect number of arguments to weak_ref_any_alive"},
        {{Typed(VALUE_ARRAY, 0)}, "array passed to weak_ref_any_alive is invalid"},
    };
    for (const auto& fault : faults) {
        EXPECT_EQ(Call("weak_ref_any_alive", fault.args).Kind(), VALUE_UNDEFINED);
        EXPECT_EQ(m_errors.Last(), fault.error);
    }
}

}  // namespace
