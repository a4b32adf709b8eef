// ds_priority's plain scan, written apart from the queue, over entries kept
// as the queue keeps them: the lowest or highest priority, the earliest
// entry on ties; a removal moves the last entry into the freed place. And a
// fixture of one queue.
#pragma once

#include <cstdint>
#include <vector>

#include "Files/Code/Value/RValueConvert.h"
#include "Files/Support/DS/Support_DS.h"
#include "Files/Support/DS/Support_DSPriority.h"
#include "tests/support/DsTestSupport.h"

namespace priorityscan {

inline bool IsWhole(const RValue* v)
{
    const uint32_t kind = RValue_Kind(v);
    return kind == VALUE_INT64 || kind == VALUE_INT32 || kind == VALUE_BOOL;
}

inline bool IsNumeric(const RValue* v)
{
    return IsWhole(v) || RValue_Kind(v) == VALUE_REAL;
}

inline int64_t WholeValueOf(const RValue* v)
{
    const uint32_t kind = RValue_Kind(v);
    return kind == VALUE_INT64 ? v->v64 : kind == VALUE_INT32 ? int64_t(v->v32) : Real_ToInt64(v->real);
}

inline double RealOf(const RValue* v)
{
    const uint32_t kind = RValue_Kind(v);
    return kind == VALUE_INT64 ? double(v->v64) : kind == VALUE_INT32 ? double(v->v32) : v->real;
}

// An int64 against another whole kind by value; two numbers of any other
// pair as reals at the precision; anything else as values compare.
inline int ComparePriorities(const RValue* a, const RValue* b)
{
    if (IsWhole(a) && IsWhole(b) && (RValue_Kind(a) == VALUE_INT64 || RValue_Kind(b) == VALUE_INT64)) {
        const int64_t x = WholeValueOf(a);
        const int64_t y = WholeValueOf(b);
        return x < y ? -1 : x > y ? 1 : 0;
    }
    if (IsNumeric(a) && IsNumeric(b)) {
        RValue x;
        RValue y;
        RValue_SetReal(&x, RealOf(a));
        RValue_SetReal(&y, RealOf(b));
        return RValue_Compare(&x, &y, g_DsPrecision, false);
    }
    return RValue_Compare(a, b, g_DsPrecision, false);
}

struct Model {
    std::vector<Val> values;
    std::vector<Val> priorities;

    int32_t Extreme(bool highest) const
    {
        if (values.empty())
            return -1;
        int32_t best = 0;
        for (int32_t i = 1; i < int32_t(values.size()); ++i) {
            if (ComparePriorities(&priorities[size_t(i)].v, &priorities[size_t(best)].v) == (highest ? 1 : -1))
                best = i;
        }
        return best;
    }

    // The first entry whose value equals the value at the precision; -1 when none.
    int32_t Find(const Val& value) const
    {
        for (int32_t i = 0; i < int32_t(values.size()); ++i) {
            if (RValue_Compare(&values[size_t(i)].v, &value.v, g_DsPrecision, false) == 0)
                return i;
        }
        return -1;
    }

    void Remove(int32_t i)
    {
        values[size_t(i)] = values.back();
        priorities[size_t(i)] = priorities.back();
        values.pop_back();
        priorities.pop_back();
    }
};

// A fixture with one queue made by its builtin, and the queue itself.
class QueueFixture : public dstest::DsTest {
protected:
    void SetUp() override
    {
        DsTest::SetUp();
        queue = Real(Number(Call("ds_priority_create")));
    }

    const CDS_Priority* Core() const
    {
        return static_cast<CDS_Priority*>(DsTable_Get(&g_DsTables[DS_KIND_PRIORITY], int32_t(Number(queue))));
    }

    Val queue;
};

}  // namespace priorityscan
