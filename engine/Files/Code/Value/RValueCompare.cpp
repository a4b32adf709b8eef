// The three-way comparison behind ==, < and sorting: one handler per kind
// pair, chosen through a single table keyed by both kinds.
#include <cmath>
#include <cstring>

#include "Files/Code/Value/RValueConvert.h"
#include "Platform/ErrorPrint.h"

// Starting value of the tolerance. RValue_Compare does not read it but takes a tolerance as a
// parameter, so a change here reaches a comparison only through a caller that passes it on.
double g_MathEpsilon = 0.00001;

namespace {

// Kinds 0..15 index themselves; unset and anything else get the last two rows.
constexpr int kUnsetClass = 16;
// No rule below names this class, so its row and column keep the Other handler.
constexpr int kOtherClass = 17;
// Must stay one above the highest class: it is both the row width and the number of rows of the
// table.
constexpr int kClassCount = 18;

int KindClass(const RValue* v)
{
    const uint32_t kind = RValue_Kind(v);
    if (kind < 16)
        return int(kind);
    return kind == VALUE_UNSET ? kUnsetClass : kOtherClass;
}

int Sign(double d)
{
    // A NaN fails both tests and gives 0, which is why RealReal replaces a NaN difference before
    // it gets here.
    return d < 0 ? -1 : d > 0 ? 1 : 0;
}

int Sign32(int32_t a, int32_t b)
{
    // Subtracting as unsigned lets the difference wrap, where signed overflow would be undefined;
    // the result is the sign of the wrapped difference.
    const int32_t d = int32_t(uint32_t(a) - uint32_t(b));
    return d < 0 ? -1 : d > 0 ? 1 : 0;
}

int Sign64(int64_t a, int64_t b)
{
    const int64_t d = int64_t(uint64_t(a) - uint64_t(b));
    return d < 0 ? -1 : d > 0 ? 1 : 0;
}

int WithEpsilon(double d, double epsilon)
{
    // The bound is inclusive. With a tolerance of 0.00001 a difference of 0.000005 gives 0 and one
    // of -0.5 gives -1; a tolerance of 0 makes the test exact.
    return std::fabs(d) <= epsilon ? 0 : Sign(d);
}

const char* RValueCompare_TextOf(const RValue* v)
{
    return v->str ? v->str->text : nullptr;
}

// Bundling the arguments gives the handlers one signature, so they fit one table. The report flag
// gates the messages for unreadable text and array misuse; Unset prints whatever it says.
struct Operands {
    const RValue* lhs;
    const RValue* rhs;
    double epsilon;
    bool report;
};

using Handler = int (*)(const Operands& o);

// Serves bools as well, because their payload is a real.
int RealReal(const Operands& o)
{
    // Infinities of the same sign subtract to NaN and must count as equal. A NaN operand instead
    // gets twice the tolerance, which for a positive tolerance falls outside it and gives 1, even
    // for NaN against NaN.
    double d = o.lhs->real - o.rhs->real;
    if (std::isnan(d))
        d = std::isinf(o.lhs->real) && std::isinf(o.rhs->real) ? 0.0 : 2 * o.epsilon;
    return WithEpsilon(d, o.epsilon);
}

// Both sides are narrowed to float first, so large integers lose low digits: int32 16777217
// becomes 16777216 and equals the real 16777216.
int RealInt32(const Operands& o)
{
    const float d = float(o.lhs->real) - float(o.rhs->v32);
    return WithEpsilon(double(d), o.epsilon);
}

int Int32Real(const Operands& o)
{
    const float d = float(o.lhs->v32) - float(o.rhs->real);
    return WithEpsilon(double(d), o.epsilon);
}

// Works in double, unlike the 32-bit pair; integers up to 2^53 convert exactly.
int RealInt64(const Operands& o)
{
    return WithEpsilon(o.lhs->real - double(o.rhs->v64), o.epsilon);
}

int Int64Real(const Operands& o)
{
    return WithEpsilon(double(o.lhs->v64) - o.rhs->real, o.epsilon);
}

// Against text the comparison is exact: no epsilon.
int RealAgainstText(double lhs, double rhs, bool failed)
{
    // Unreadable text gives 1 whichever side it stood on, so here 1 means "not equal" rather than
    // an order.
    if (failed)
        return 1;
    double d = lhs - rhs;
    // strtod also reads "inf", so an infinite real can meet infinite text; their NaN difference
    // must become 0.
    if (std::isnan(d) && std::isinf(lhs) && std::isinf(rhs))
        d = 0.0;
    return Sign(d);
}

int RealString(const Operands& o)
{
    bool failed = false;
    const double rhs = String_ParseReal(RValueCompare_TextOf(o.rhs), o.report, &failed);
    return RealAgainstText(o.lhs->real, rhs, failed);
}

int StringReal(const Operands& o)
{
    bool failed = false;
    const double lhs = String_ParseReal(RValueCompare_TextOf(o.lhs), o.report, &failed);
    return RealAgainstText(lhs, o.rhs->real, failed);
}

int StringString(const Operands& o)
{
    const char* a = RValueCompare_TextOf(o.lhs);
    const char* b = RValueCompare_TextOf(o.rhs);
    // A missing text equals another missing or empty one. Against non-empty text the result is 1
    // from either side, so swapping the operands does not flip the sign.
    if (!a || !b) {
        const char* other = a ? a : b;
        return other && *other ? 1 : 0;
    }
    const int c = strcmp(a, b);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

int StringInt32(const Operands& o)
{
    bool failed = false;
    const int64_t lhs = String_ParseInt64(RValueCompare_TextOf(o.lhs), o.report, &failed);
    // The text is parsed at 64 bits and cut to its low 32: "4294967297" becomes 1 and equals int32
    // 1.
    return failed ? 1 : Sign32(int32_t(uint32_t(lhs)), o.rhs->v32);
}

int Int32String(const Operands& o)
{
    bool failed = false;
    const int64_t rhs = String_ParseInt64(RValueCompare_TextOf(o.rhs), o.report, &failed);
    return failed ? 1 : Sign32(o.lhs->v32, int32_t(uint32_t(rhs)));
}

int StringInt64(const Operands& o)
{
    bool failed = false;
    const int64_t lhs = String_ParseInt64(RValueCompare_TextOf(o.lhs), o.report, &failed);
    return failed ? 1 : Sign64(lhs, o.rhs->v64);
}

int Int64String(const Operands& o)
{
    bool failed = false;
    const int64_t rhs = String_ParseInt64(RValueCompare_TextOf(o.rhs), o.report, &failed);
    return failed ? 1 : Sign64(o.lhs->v64, rhs);
}

int StringBool(const Operands& o)
{
    bool failed = false;
    const bool lhs = String_ParseBool(RValueCompare_TextOf(o.lhs), o.report, &failed);
    // Compares the text's truth as 1 or 0 with the bool's real cut to an integer: "0.7" reads as
    // true and equals a bool holding 1.0.
    return failed ? 1 : Sign32(lhs ? 1 : 0, Real_ToInt32(o.rhs->real));
}

int BoolString(const Operands& o)
{
    bool failed = false;
    const bool rhs = String_ParseBool(RValueCompare_TextOf(o.rhs), o.report, &failed);
    return failed ? 1 : Sign32(Real_ToInt32(o.lhs->real), rhs ? 1 : 0);
}

int Int32Int32(const Operands& o)
{
    return Sign32(o.lhs->v32, o.rhs->v32);
}
// Also takes a ref on the left, of which just the low 32 bits count, sign-extended.
int Int32Int64(const Operands& o)
{
    return Sign64(o.lhs->v32, o.rhs->v64);
}
int Int32Bool(const Operands& o)
{
    return Sign32(o.lhs->v32, Real_ToInt32(o.rhs->real));
}
int Int64Int32(const Operands& o)
{
    return Sign64(o.lhs->v64, o.rhs->v32);
}
// Also compares two refs, by their full 64-bit payload, whereas the rules pairing a ref with a
// number, bool or string read its low 32 bits.
int Int64Int64(const Operands& o)
{
    return Sign64(o.lhs->v64, o.rhs->v64);
}
int Int64Bool(const Operands& o)
{
    return Sign64(o.lhs->v64, Real_ToInt64(o.rhs->real));
}
int BoolInt32(const Operands& o)
{
    return Sign32(Real_ToInt32(o.lhs->real), o.rhs->v32);
}
int BoolInt64(const Operands& o)
{
    return Sign64(Real_ToInt64(o.lhs->real), o.rhs->v64);
}

// Arrays compare by identity: two separate arrays with the same elements give 1.
int ArrayArray(const Operands& o)
{
    return o.lhs->arr && o.lhs->arr == o.rhs->arr ? 0 : 1;
}

// An array value with a null array pointer counts as equal to undefined.
int ArrayUndefined(const Operands& o)
{
    return o.lhs->arr ? 1 : 0;
}
int UndefinedArray(const Operands& o)
{
    return o.rhs->arr ? 1 : 0;
}
int Equal(const Operands&)
{
    return 0;
}

// The order runs against the numeric one: a lower address on the left gives 1.
int Address(const Operands& o)
{
    const uintptr_t a = reinterpret_cast<uintptr_t>(o.lhs->ptr);
    const uintptr_t b = reinterpret_cast<uintptr_t>(o.rhs->ptr);
    return a == b ? 0 : a < b ? 1 : -1;
}

int IllegalArray(const Operands& o)
{
    if (o.report)
        Error_Print("Illegal array use");
    return 1;
}

int NotComparable(const Operands&)
{
    return -2;
}

// After the message the result is 0, so a caller sees the pair as equal.
int Unset(const Operands&)
{
    Error_Print("Cannot compare unset variables");
    return 0;
}

// Never gives 0, so kinds without a rule are unequal even to themselves, such as two vec3 values
// with the same bytes.
int Other(const Operands& o)
{
    return RValue_Kind(o.lhs) == VALUE_REAL ? -1 : 1;
}

struct PairRule {
    int lhs;
    int rhs;
    Handler handler;
};

// Kinds that the array, undefined and unset rules pair with.
constexpr int kScalarPartners[] = {VALUE_REAL, VALUE_OBJECT, VALUE_INT32, VALUE_INT64, VALUE_BOOL, VALUE_REF};

// The lookup is not symmetric, so a mixed pair needs an entry for both orders. A pair left out
// gets no build error; it keeps what the constructor set earlier.
constexpr PairRule kRules[] = {
    {VALUE_REAL, VALUE_REAL, RealReal},
    {VALUE_REAL, VALUE_BOOL, RealReal},
    {VALUE_BOOL, VALUE_REAL, RealReal},
    {VALUE_BOOL, VALUE_BOOL, RealReal},
    {VALUE_REAL, VALUE_INT32, RealInt32},
    {VALUE_REAL, VALUE_REF, RealInt32},
    {VALUE_INT32, VALUE_REAL, Int32Real},
    {VALUE_REF, VALUE_REAL, Int32Real},
    {VALUE_REAL, VALUE_INT64, RealInt64},
    {VALUE_INT64, VALUE_REAL, Int64Real},
    {VALUE_REAL, VALUE_STRING, RealString},
    {VALUE_STRING, VALUE_REAL, StringReal},
    {VALUE_STRING, VALUE_STRING, StringString},
    {VALUE_STRING, VALUE_INT32, StringInt32},
    {VALUE_STRING, VALUE_REF, StringInt32},
    {VALUE_INT32, VALUE_STRING, Int32String},
    {VALUE_REF, VALUE_STRING, Int32String},
    {VALUE_STRING, VALUE_INT64, StringInt64},
    {VALUE_INT64, VALUE_STRING, Int64String},
    {VALUE_STRING, VALUE_BOOL, StringBool},
    {VALUE_BOOL, VALUE_STRING, BoolString},
    {VALUE_INT32, VALUE_INT32, Int32Int32},
    {VALUE_INT32, VALUE_INT64, Int32Int64},
    {VALUE_REF, VALUE_INT64, Int32Int64},
    {VALUE_INT32, VALUE_BOOL, Int32Bool},
    {VALUE_REF, VALUE_BOOL, Int32Bool},
    {VALUE_INT64, VALUE_INT32, Int64Int32},
    {VALUE_INT64, VALUE_REF, Int64Int32},
    {VALUE_INT64, VALUE_INT64, Int64Int64},
    {VALUE_REF, VALUE_REF, Int64Int64},
    {VALUE_INT64, VALUE_BOOL, Int64Bool},
    {VALUE_BOOL, VALUE_INT32, BoolInt32},
    {VALUE_BOOL, VALUE_REF, BoolInt32},
    {VALUE_BOOL, VALUE_INT64, BoolInt64},
    {VALUE_ARRAY, VALUE_ARRAY, ArrayArray},
    {VALUE_ARRAY, VALUE_UNDEFINED, ArrayUndefined},
    {VALUE_UNDEFINED, VALUE_ARRAY, UndefinedArray},
    {VALUE_UNDEFINED, VALUE_UNDEFINED, Equal},
    {VALUE_PTR, VALUE_PTR, Address},
    {VALUE_OBJECT, VALUE_OBJECT, Address},
};

struct HandlerTable {
    Handler handlers[kClassCount * kClassCount];

    constexpr HandlerTable() : handlers()
    {
        // The default goes in first: it leaves no slot null, and the passes after it overwrite
        // just the pairs they name.
        for (Handler& h : handlers)
            h = Other;
        for (int partner : kScalarPartners) {
            Set(VALUE_ARRAY, partner, IllegalArray);
            Set(partner, VALUE_ARRAY, IllegalArray);
            Set(VALUE_UNDEFINED, partner, NotComparable);
            Set(partner, VALUE_UNDEFINED, NotComparable);
            Set(kUnsetClass, partner, Unset);
            Set(partner, kUnsetClass, Unset);
        }
        Set(kUnsetClass, VALUE_ARRAY, Unset);
        Set(VALUE_ARRAY, kUnsetClass, Unset);
        Set(kUnsetClass, kUnsetClass, Unset);
        for (const PairRule& rule : kRules)
            Set(rule.lhs, rule.rhs, rule.handler);
    }

    // The left kind picks the row: int32 (7) against string (1) lands in slot 7 * 18 + 1 = 127.
    // RValue_Compare must compute the index the same way.
    constexpr void Set(int lhs, int rhs, Handler handler) { handlers[lhs * kClassCount + rhs] = handler; }
};

constexpr HandlerTable kTable;

}  // namespace

int RValue_Compare(const RValue* lhs, const RValue* rhs, double epsilon, bool report)
{
    const Operands operands{lhs, rhs, epsilon, report};
    return kTable.handlers[KindClass(lhs) * kClassCount + KindClass(rhs)](operands);
}
