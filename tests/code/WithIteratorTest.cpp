/*
 * Walks with-blocks over structs and the special numeric targets, checking which self and other
 * the body sees. WithIterator_Begin redirects the caller's two pointers and returns how many
 * targets there are, WithIterator_Next moves self on, and WithIterator_End puts both pointers
 * back. End follows Begin even when nothing was visited.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Files/Code/VM/WithIterator.h"
#include "tests/support/ScriptTestSupport.h"

namespace {

RValue Number(double d)
{
    RValue v;
    RValue_SetReal(&v, d);
    return v;
}

// Runs a with-block the way compiled code does and records each self.
std::vector<VXObjectBase*> Visit(VXObjectBase*& self, VXObjectBase*& other, const RValue& target,
                                 std::vector<VXObjectBase*>* others = nullptr)
{
    std::vector<VXObjectBase*> seen;
    WithIterator it;
    const int32_t n = WithIterator_Begin(&it, &self, &other, &target);
    if (n > 0) {
        // Begin has already set self to the first target, so the body runs before Next is asked
        // for another.
        do {
            seen.push_back(self);
            if (others)
                others->push_back(other);
        } while (WithIterator_Next(&it, &self));
    }
    WithIterator_End(&it, &self, &other);
    return seen;
}

// Self and other need not be instances; instance targets are tested with rooms.
TEST(WithIterator, SelfOtherAndNoone)
{
    RValue a, b;
    RValue_NewStruct(&a);
    RValue_NewStruct(&b);
    VXObjectBase* self = a.obj;
    VXObjectBase* other = b.obj;
    std::vector<VXObjectBase*> others;
    EXPECT_EQ(Visit(self, other, Number(-1), &others), std::vector<VXObjectBase*>{a.obj});
    // Inside the block, other is the self from outside it, even when the target is self.
    EXPECT_EQ(others, std::vector<VXObjectBase*>{a.obj});
    others.clear();
    // Target -2 visits the outer other, b, while other becomes a: the two swap roles.
    EXPECT_EQ(Visit(self, other, Number(-2), &others), std::vector<VXObjectBase*>{b.obj});
    EXPECT_EQ(others, std::vector<VXObjectBase*>{a.obj});
    EXPECT_TRUE(Visit(self, other, Number(-4)).empty());
    // Both pointers are back to their starting values after three blocks, including the one that
    // visited nothing.
    EXPECT_EQ(self, a.obj);
    EXPECT_EQ(other, b.obj);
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
    // An undefined target gives -1 and an unset one 0; both skip the body, because Visit enters it
    // only for a positive count.
    EXPECT_EQ(WithIterator_Begin(&it, &self, &other, &undefined), -1);
    WithIterator_End(&it, &self, &other);
    RValue unset;
    RValue_SetUnset(&unset);
    EXPECT_EQ(WithIterator_Begin(&it, &self, &other, &unset), 0);
    WithIterator_End(&it, &self, &other);
    EXPECT_EQ(errors.Last(), "invalid with reference");
}

}  // namespace
