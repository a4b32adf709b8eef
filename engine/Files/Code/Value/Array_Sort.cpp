#include "Files/Code/Value/Array_Sort.h"

#include <cmath>
#include <cstring>
#include <memory>

#include "Files/Code/GC/GC.h"
#include "Files/Code/Result.h"
#include "Files/Code/Value/Method.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Platform/MemoryManager.h"
#include "Platform/MergeSort.h"

namespace {

int ArraySort_Sign(double d)
{
    return d < 0 ? -1 : d > 0 ? 1 : 0;
}

// RValue_Compare with the math epsilon, with the rule for two reals inlined:
// sorting a million reals makes some twenty million comparisons.
inline int CompareWithEpsilon(const RValue* x, const RValue* y, double epsilon)
{
    if (x->kind != VALUE_REAL || y->kind != VALUE_REAL)
        return RValue_Compare(x, y, epsilon, false);
    double d = x->real - y->real;
    if (std::isnan(d))
        d = std::isinf(x->real) && std::isinf(y->real) ? 0.0 : 2 * epsilon;
    return std::fabs(d) <= epsilon ? 0 : ArraySort_Sign(d);
}

// The elements being sorted, each holding its own reference, and the merge
// sort's scratch block; what it still owns is released when it goes out of
// scope, also on a script exception (the sort leaves it a permutation).
// Both blocks are held for the collector while the sort runs: a comparator
// may empty the array, and every element is in one of them at any time.
class SortSnapshot {
public:
    explicit SortSnapshot(int32_t count) : m_count(count)
    {
        m_values = static_cast<RValue*>(LX_ALLOC(sizeof(RValue) * uint64_t(count) * 2, true));
    }
    ~SortSnapshot()
    {
        if (m_values && m_owned) {
            for (int32_t i = 0; i < m_count; ++i)
                RValue_Free(&m_values[i]);
        }
        MemoryManager_Free(m_values);
    }
    SortSnapshot(const SortSnapshot&) = delete;
    SortSnapshot& operator=(const SortSnapshot&) = delete;

    bool Ready() const { return m_values != nullptr; }

    void Take(const RefDynamicArrayOfRValue* array)
    {
        for (int32_t i = 0; i < m_count; ++i)
            RValue_Copy(&m_values[i], &array->items[i]);
        m_owned = true;
        m_held = std::make_unique<GCHeldValues>(m_values, m_count * 2);
    }

    void Sort(const ArraySortContext& context)
    {
        RValue* scratch = m_values + m_count;
        const double epsilon = g_MathEpsilon;
        if (context.compare == ArraySort_CompareAscending) {
            MergeSort(m_values, scratch, m_count,
                      [epsilon](const RValue& a, const RValue& b) { return CompareWithEpsilon(&a, &b, epsilon) < 0; });
        } else if (context.compare == ArraySort_CompareDescending) {
            MergeSort(m_values, scratch, m_count,
                      [epsilon](const RValue& a, const RValue& b) { return CompareWithEpsilon(&a, &b, epsilon) > 0; });
        } else {
            MergeSort(m_values, scratch, m_count,
                      [&context](const RValue& a, const RValue& b) { return context.compare(&a, &b, &context) < 0; });
        }
    }

    // Moves the sorted values into the array, whose elements are released.
    bool MoveInto(RefDynamicArrayOfRValue* array)
    {
        if (array->length != m_count && !Array_Resize(array, m_count))
            return false;
        for (int32_t i = 0; i < m_count; ++i) {
            RValue_Free(&array->items[i]);
            memcpy(&array->items[i], &m_values[i], sizeof(RValue));
        }
        m_owned = false;
        return true;
    }

private:
    int32_t m_count;
    RValue* m_values = nullptr;
    bool m_owned = false;
    std::unique_ptr<GCHeldValues> m_held;
};

}  // namespace

int ArraySort_CompareAscending(const RValue* x, const RValue* y, const ArraySortContext*)
{
    return CompareWithEpsilon(x, y, g_MathEpsilon);
}

int ArraySort_CompareDescending(const RValue* x, const RValue* y, const ArraySortContext*)
{
    return -CompareWithEpsilon(x, y, g_MathEpsilon);
}

int ArraySort_CompareByMethod(const RValue* x, const RValue* y, const ArraySortContext* context)
{
    ScopedRValue result;
    RValue* args[2] = {const_cast<RValue*>(x), const_cast<RValue*>(y)};
    Method_Call(context->self, context->other, &result.value, 2, context->method, args);
    return RValue_GetInt32(&result.value);
}

bool Array_Sort(RefDynamicArrayOfRValue* array, const ArraySortContext& context)
{
    const int32_t count = array->length;
    if (count < 2)
        return true;
    SortSnapshot snapshot(count);
    if (!snapshot.Ready())
        return false;
    snapshot.Take(array);
    snapshot.Sort(context);
    return snapshot.MoveInto(array);
}
