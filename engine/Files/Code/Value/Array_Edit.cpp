/*
 * Edits, compares and bulk-writes the elements of script arrays. Insertion and deletion shift
 * values as raw bytes and leave releasing to Array_Resize, so a slot whose value has moved is
 * cleared before anything can free it. The bulk writes go through the element setters from the
 * highest index down, so the first write grows the block for the rest. Comparison walks nested
 * arrays pair by pair, with a null array counting as an empty one.
 */
#include "Files/Code/Value/Array_Edit.h"

#include <cstring>
#include <unordered_set>
#include <utility>
#include <vector>

#include "Files/Code/Result.h"
#include "Files/Code/Value/Array_Access.h"
#include "Files/Code/Value/RValueConvert.h"

namespace {

using ArrayPair = std::pair<const RefDynamicArrayOfRValue*, const RefDynamicArrayOfRValue*>;

struct ArrayPairHash {
    size_t operator()(const ArrayPair& pair) const
    {
        return std::hash<const void*>()(pair.first) * 31 + std::hash<const void*>()(pair.second);
    }
};

// A pair of arrays being compared and the next index to compare.
struct CompareFrame {
    const RefDynamicArrayOfRValue* a;
    const RefDynamicArrayOfRValue* b;
    int32_t next;
};

// The walk keeps its own stack, so that the depth of the arrays never
// reaches the native one, and the set of pairs on it, to stop at a cycle.
struct CompareWalk {
    std::vector<CompareFrame> stack;
    std::unordered_set<ArrayPair, ArrayPairHash> path;
};

int32_t LengthOf(const RefDynamicArrayOfRValue* array)
{
    return array ? array->length : 0;
}

// Starts comparing a pair: the difference of the lengths when they differ,
// else 0, with the pair on the stack unless it is already on the path.
int Enter(CompareWalk* walk, const RefDynamicArrayOfRValue* a, const RefDynamicArrayOfRValue* b)
{
    if (walk->path.count({a, b}))
        return 0;
    // Unequal lengths settle the pair before any element is looked at: 3 elements in a against 1
    // in b gives 1 - 3 = -2.
    if (LengthOf(a) != LengthOf(b))
        return LengthOf(b) - LengthOf(a);
    walk->stack.push_back({a, b, 0});
    walk->path.insert({a, b});
    return 0;
}

}  // namespace

bool Array_InsertSlots(RefDynamicArrayOfRValue* array, int32_t index, int32_t count)
{
    const int32_t length = array->length;
    if (count <= 0)
        return true;
    // The sum is taken in 64 bits because two large 32-bit counts would overflow before the test.
    if (int64_t(length) + count > INT32_MAX || !Array_Resize(array, length + count))
        return false;
    // The resize has already put the new slots at the end, so nothing has to move.
    if (index >= length)
        return true;
    // Moved as bytes: each element keeps its one reference.
    memmove(&array->items[index + count], &array->items[index], sizeof(RValue) * size_t(length - index));
    // The slots still hold the bytes of elements that moved up, so they are overwritten, not
    // freed. With length 5, index 2 and count 3, elements 2 to 4 now live at 5 to 7 and slots 2 to
    // 4 are cleared.
    memset(&array->items[index], 0, sizeof(RValue) * size_t(count));
    return true;
}

void Array_DeleteRange(RefDynamicArrayOfRValue* array, int32_t index, int32_t count)
{
    const int32_t length = array->length;
    if (index < 0 || index >= length || count <= 0)
        return;
    // Compared by subtraction, since index + count could overflow for a huge count.
    if (count > length - index)
        count = length - index;
    for (int32_t i = index; i < index + count; ++i)
        RValue_Free(&array->items[i]);
    // With length 6, index 1 and count 2, elements 3 to 5 move down to 1 to 3, slots 4 and 5 are
    // cleared and the length becomes 4.
    memmove(&array->items[index], &array->items[index + count], sizeof(RValue) * size_t(length - index - count));
    // The vacated tail now holds moved copies: clear it so the resize frees nothing twice.
    memset(&array->items[length - count], 0, sizeof(RValue) * size_t(count));
    Array_Resize(array, length - count);
}

bool Array_PopLast(RefDynamicArrayOfRValue* array, RValue* out)
{
    if (array->length <= 0)
        return false;
    // The copy comes before the resize, which releases the array's own value.
    RValue_Copy(out, &array->items[array->length - 1]);
    Array_Resize(array, array->length - 1);
    return true;
}

int Array_Compare(const RefDynamicArrayOfRValue* a, const RefDynamicArrayOfRValue* b)
{
    CompareWalk walk;
    int result = Enter(&walk, a, b);
    while (result == 0 && !walk.stack.empty()) {
        CompareFrame& frame = walk.stack.back();
        if (frame.next >= LengthOf(frame.a) || frame.next >= LengthOf(frame.b)) {
            // Only pairs still being compared count as a cycle; once finished, the same pair met
            // elsewhere is compared afresh.
            walk.path.erase({frame.a, frame.b});
            walk.stack.pop_back();
            continue;
        }
        const RValue* x = &frame.a->items[frame.next];
        const RValue* y = &frame.b->items[frame.next];
        // Advanced before Enter, whose push may move the stack's storage and leave frame dangling.
        ++frame.next;
        // The operands are swapped to match the sign of the length rule: 2 in a against 5 in b
        // compares 5 with 2 and gives a positive result.
        result = x->kind == VALUE_ARRAY && y->kind == VALUE_ARRAY ? Enter(&walk, x->arr, y->arr)
                                                                  : RValue_Compare(y, x, g_MathEpsilon, false);
    }
    return result;
}

bool Array_Fill(RValue* container, const RValue* value, VXObjectBase* self, int32_t count)
{
    // Stays the container's array throughout, because Array_SetElement has no copy step.
    const RefDynamicArrayOfRValue* array = container->arr;
    RValue zero;
    RValue_SetReal(&zero, 0.0);
    for (int32_t i = count - 1; i >= 0; --i) {
        Array_SetElement(container, value ? value : &zero, self, i);
        // The first write should bring the length to exactly count, so the array must not start
        // out longer than that.
        if (array->length != count)
            return false;
        if (!value)
            break;
    }
    return true;
}

void Array_WriteValues(RValue* container, int32_t index, const RValue* values, int32_t count, VXObjectBase* self)
{
    ArrayOwnerScope owner(container->arr);
    // For index 4 and count 3 the writes go to 6, 5 and 4, the first growing the array to 7.
    for (int32_t i = count - 1; i >= 0; --i)
        RValue_SetIndexed(container, &values[i], self, index + i);
}

void Array_CopyRange(RValue* dest, int64_t destIndex, const RefDynamicArrayOfRValue* source, int64_t sourceIndex,
                     int64_t length, VXObjectBase* self)
{
    const int64_t sourceLength = LengthOf(source);
    // The range of k that exists in the source: with 5 elements, sourceIndex -2 and length 10, k
    // runs from 6 down to 2 and reads elements 4 to 0. A null source leaves the range empty.
    const int64_t first = sourceIndex < 0 ? -sourceIndex : 0;
    const int64_t end = length < sourceLength - sourceIndex ? length : sourceLength - sourceIndex;
    for (int64_t k = end - 1; k >= first; --k) {
        const int64_t at = destIndex + k;
        if (at < 0 || at >= INT32_MAX)
            continue;
        // Held in a local because source may be dest's own array, whose block can move when the
        // write grows it.
        ScopedRValue element;
        RValue_Copy(&element.value, &source->items[sourceIndex + k]);
        Array_SetElement(dest, &element.value, self, int32_t(at));
    }
}
