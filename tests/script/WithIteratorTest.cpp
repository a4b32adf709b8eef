/*
 * Checks which objects a with-block visits and what self and other are meanwhile. Visit drives the
 * iterator through its fixed order of Begin, Next until it gives false, then End, and returns each
 * self it saw. The tests give it special numbers, instance ids and structs as targets, and check
 * that self and other come back unchanged.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Files/Code/WithIterator.h"
#include "Files/Object/Instance.h"
#include "ScriptTestSupport.h"

namespace {

RValue Number(double d) { RValue v; RValue_SetReal(&v, d); return v; }

// Runs a with-block the way compiled code does and records each self.
std::vector<VXObjectBase*> Visit(VXObjectBase*& self, VXObjectBase*& other, const RValue& target,
                                 std::vector<VXObjectBase*>* others = nullptr)
{
    std::vector<VXObjectBase*> seen;
    WithIterator it;
    const int32_t n = WithIterator_Begin(&it, &self, &other, &target);
    // Begin has already set self to the first target, so the body runs before Next is asked. A
    // count of 0 or -1 skips the loop, but End is still called.
    if (n > 0) {
        do {
            seen.push_back(self);
            if (others)
                others->push_back(other);
        } while (WithIterator_Next(&it, &self));
    }
    WithIterator_End(&it, &self, &other);
    return seen;
}

TEST(WithIterator, SelfOtherAndNoone)
{
    CInstance a(0, 100001);
    CInstance b(0, 100002);
    VXObjectBase* self = &a;
    VXObjectBase* other = &b;
    std::vector<VXObjectBase*> others;
    EXPECT_EQ(Visit(self, other, Number(-1), &others), std::vector<VXObjectBase*>{&a});
    EXPECT_EQ(others, std::vector<VXObjectBase*>{&a});
    others.clear();
    // Inside the block other is the self from outside: visiting b gives a as other. For -1 both
    // are a.
    EXPECT_EQ(Visit(self, other, Number(-2), &others), std::vector<VXObjectBase*>{&b});
    EXPECT_EQ(others, std::vector<VXObjectBase*>{&a});
    EXPECT_TRUE(Visit(self, other, Number(-4)).empty());
    EXPECT_EQ(self, &a);
    EXPECT_EQ(other, &b);
}

TEST(WithIterator, InstanceIdsRunOnlyForLiveInstances)
{
    CInstance a(0, 100011);
    CInstance target(0, 100012);
    VXObjectBase* self = &a;
    VXObjectBase* other = nullptr;
    EXPECT_EQ(Visit(self, other, Number(100012)), std::vector<VXObjectBase*>{&target});
    // The object still exists and its id still matches; the flag alone keeps it from being
    // visited.
    target.instanceFlags |= INSTANCE_FLAG_DELETED;
    EXPECT_TRUE(Visit(self, other, Number(100012)).empty());
    EXPECT_TRUE(Visit(self, other, Number(100099)).empty());
}

TEST(WithIterator, StructsAndBadTargets)
{
    ErrorCapture errors;
    RValue holder;
    RValue_NewStruct(&holder);
    VXObjectBase* self = nullptr;
    VXObjectBase* other = nullptr;
    EXPECT_EQ(Visit(self, other, holder), std::vector<VXObjectBase*>{holder.obj});
    RValue undefined;
    RValue_SetUndefined(&undefined);
    WithIterator it;
    // Undefined gives -1 and unset gives 0, so a caller that tests for more than 0 runs the block
    // for neither.
    EXPECT_EQ(WithIterator_Begin(&it, &self, &other, &undefined), -1);
    WithIterator_End(&it, &self, &other);
    RValue unset;
    RValue_SetUnset(&unset);
    EXPECT_EQ(WithIterator_Begin(&it, &self, &other, &unset), 0);
    WithIterator_End(&it, &self, &other);
    EXPECT_EQ(errors.Last(), "invalid with reference");
}

}  // namespace
