// ds_priority ties and removal order, ds_queue compaction, ds_stack order.
#include "Files/Support/DS/Support_DSQueue.h"
#include "tests/support/DsTestSupport.h"

namespace {

using namespace dstest;

class PriorityTest : public DsTest {
protected:
    void SetUp() override
    {
        DsTest::SetUp();
        queue = Call("ds_priority_create");
    }
    // The three arguments go on the fixture's queue, value before priority, so the order of the
    // Add calls is the order of the entries.
    void Add(const char* value, double priority) { Call("ds_priority_add", {queue, Str(value), Real(priority)}); }

    Val queue;
};

// With a at 5 and b and c at 9, the search for the largest stops at b, the earlier of the two, and
// c is the maximum once b is gone. The second queue checks the same rule for the smallest: y and z
// tie at 1 and y was added first.
TEST_F(PriorityTest, TiesGoToTheEarliestEntryAndRemovalMovesTheLastIntoTheHole)
{
    Add("a", 5);
    Add("b", 9);
    Add("c", 9);
    EXPECT_EQ(Text(Call("ds_priority_find_max", {queue})), "b");
    EXPECT_EQ(Text(Call("ds_priority_delete_max", {queue})), "b");
    EXPECT_EQ(Text(Call("ds_priority_find_max", {queue})), "c");
    EXPECT_EQ(Number(Call("ds_priority_size", {queue})), 2);

    const Val other = Call("ds_priority_create");
    Call("ds_priority_add", {other, Str("x"), Real(2)});
    Call("ds_priority_add", {other, Str("y"), Real(1)});
    Call("ds_priority_add", {other, Str("z"), Real(1)});
    EXPECT_EQ(Text(Call("ds_priority_find_min", {other})), "y");
}

TEST_F(PriorityTest, ValuesAreFoundAtThePrecision)
{
    Call("ds_priority_add", {queue, Real(1), Real(3)});
    Call("ds_priority_add", {queue, Real(2), Real(4)});
    Call("ds_set_precision", {Real(0.01)});
    // 1.004 differs from the stored 1 by 0.004, less than the precision of 0.01, so it finds that
    // entry and its priority 3. The delete by value below matches in the same way and leaves one
    // entry.
    EXPECT_EQ(Number(Call("ds_priority_find_priority", {queue, Real(1.004)})), 3);
    Call("ds_priority_change_priority", {queue, Real(2), Real(0)});
    EXPECT_EQ(Number(Call("ds_priority_find_min", {queue})), 2);
    Call("ds_priority_delete_value", {queue, Real(1.004)});
    EXPECT_EQ(Number(Call("ds_priority_size", {queue})), 1);
    EXPECT_TRUE(Call("ds_priority_find_priority", {queue, Real(7)}).IsUndefined());
}

TEST_F(PriorityTest, AnEmptyQueueGivesZeroToDeleteAndUndefinedToFind)
{
    // The kind is checked as well as the number, because delete on an empty queue answers a real 0
    // while find answers undefined, and neither reports an error.
    EXPECT_EQ(Call("ds_priority_delete_min", {queue}).Kind(), uint32_t(VALUE_REAL));
    EXPECT_EQ(Number(Call("ds_priority_delete_max", {queue})), 0);
    EXPECT_TRUE(Call("ds_priority_find_min", {queue}).IsUndefined());
    EXPECT_EQ(Number(Call("ds_priority_empty", {queue})), 1);
    EXPECT_TRUE(errors.Messages().empty());
}

class QueueTest : public DsTest {
protected:
    void SetUp() override
    {
        DsTest::SetUp();
        queue = Call("ds_queue_create");
    }
    // A handle is an index into the queue table, so the core object behind it can be read
    // directly. It is looked up again at each call instead of being kept.
    CDS_Queue* Core() const
    {
        int32_t count;
        return DS_GetQueueTable(&count)[int32_t(Number(queue))];
    }

    Val queue;
};

TEST_F(QueueTest, EnqueuedInOneCallComeOutInOrder)
{
    Call("ds_queue_enqueue", {queue, Real(1), Real(2), Real(3)});
    for (double expected : {1, 2, 3})
        EXPECT_EQ(Number(Call("ds_queue_dequeue", {queue})), expected);
    EXPECT_TRUE(Call("ds_queue_dequeue", {queue}).IsUndefined());
    // An enqueue that names the queue but brings no value is accepted without an error.
    Call("ds_queue_enqueue", {queue});
    EXPECT_TRUE(errors.Messages().empty());
}

TEST_F(QueueTest, TheArrayIsCompactedOnceTheHeadPassesSixteenAndHalfTheEnd)
{
    for (int i = 0; i < 40; ++i)
        Call("ds_queue_enqueue", {queue, Real(i)});
    for (int i = 0; i < 25; ++i) {
        EXPECT_EQ(Number(Call("ds_queue_dequeue", {queue})), i);
        EXPECT_EQ(Number(Call("ds_queue_size", {queue})), 39 - i);
        EXPECT_EQ(Number(Call("ds_queue_head", {queue})), i + 1);
        EXPECT_EQ(Number(Call("ds_queue_tail", {queue})), 39);
        // Seventeen is past sixteen but not past half of 40, so the dequeued slots still stand at
        // the front.
        if (i + 1 == 17) {
            EXPECT_EQ(Core()->head, 17);
            EXPECT_EQ(Core()->end, 40);
        }
        // At 21 the head passes half of 40, and the 19 entries left move to the front. A head of
        // exactly 0 also proves that the move did not come one step earlier, since the head would
        // then be 1 here.
        if (i + 1 == 21) {
            EXPECT_EQ(Core()->head, 0);
            EXPECT_EQ(Core()->end, 19);
        }
    }
    // Compaction moves entries within the array but does not shrink it.
    EXPECT_EQ(Core()->capacity, 48);
}

TEST_F(QueueTest, ACopyKeepsHeadAndEnd)
{
    for (int i = 0; i < 5; ++i)
        Call("ds_queue_enqueue", {queue, Str("v")});
    Call("ds_queue_dequeue", {queue});
    const Val copy = Call("ds_queue_create");
    Call("ds_queue_copy", {copy, queue});
    int32_t count;
    const CDS_Queue* copied = DS_GetQueueTable(&count)[int32_t(Number(copy))];
    // Five entries less one dequeued: the copy takes over the used-up slot at the front too, so
    // its size is 5 - 1 = 4.
    EXPECT_EQ(copied->head, 1);
    EXPECT_EQ(copied->end, 5);
    EXPECT_EQ(Number(Call("ds_queue_size", {copy})), 4);
    EXPECT_EQ(Text(Call("ds_queue_tail", {copy})), "v");
}

class StackTest : public DsTest { };

TEST_F(StackTest, TheLastArgumentEndsOnTop)
{
    const Val stack = Call("ds_stack_create");
    Call("ds_stack_push", {stack, Real(1), Real(2), Real(3)});
    EXPECT_EQ(Number(Call("ds_stack_pop", {stack})), 3);
    EXPECT_EQ(Number(Call("ds_stack_top", {stack})), 2);
    EXPECT_EQ(Number(Call("ds_stack_size", {stack})), 2);
    Call("ds_stack_clear", {stack});
    EXPECT_TRUE(Call("ds_stack_pop", {stack}).IsUndefined());
    EXPECT_TRUE(Call("ds_stack_top", {stack}).IsUndefined());
    // The stack was cleared, not destroyed, yet a push without a value gives the missing-index
    // message, unlike ds_queue_enqueue, which stays silent.
    Call("ds_stack_push", {stack});
    EXPECT_EQ(errors.Last(), "Data structure with index does not exist.");
}

TEST_F(StackTest, CopyIsIndependent)
{
    const Val stack = Call("ds_stack_create");
    Call("ds_stack_push", {stack, Str("a"), Str("b")});
    const Val copy = Call("ds_stack_create");
    Call("ds_stack_copy", {copy, stack});
    // Popping the source after the copy would change the copy's top and size if the two shared
    // their entries.
    Call("ds_stack_pop", {stack});
    EXPECT_EQ(Text(Call("ds_stack_top", {copy})), "b");
    EXPECT_EQ(Number(Call("ds_stack_size", {copy})), 2);
}

}  // namespace
