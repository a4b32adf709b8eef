// A library of the kind games load as extensions: exports of every name form
// and argument shape, an initialiser that keeps its own copy of the runner's
// table, and the pre-graphics entry. The tests read what it recorded through
// its exported variables.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "Files/Extension/VXRunnerInterface.h"

class CInstance;

#define LX_EXPORT extern "C" __attribute__((visibility("default")))

#define LX_EXPORT_DATA __attribute__((visibility("default")))

extern "C" {
LX_EXPORT_DATA VXRunnerInterface g_TestRunner;
LX_EXPORT_DATA uint64_t g_TestTableSize = 0;
LX_EXPORT_DATA int32_t g_TestInitialiserCalls = 0;
LX_EXPORT_DATA int32_t g_TestCalls = 0;
LX_EXPORT_DATA void* g_TestCallbacks[4] = {};
LX_EXPORT_DATA int32_t g_TestCallbackRegistrations = 0;
LX_EXPORT_DATA char g_TestPreGraphicsLog[256] = {};
}

#ifdef LX_TEST_CXX_INITIALISER
__attribute__((visibility("default"))) void VXExtensionInitialise(const VXRunnerInterface* table, unsigned long size)
#else
LX_EXPORT void VXExtensionInitialise(const VXRunnerInterface* table, unsigned long size)
#endif
{
    memcpy(&g_TestRunner, table, sizeof(g_TestRunner));
    g_TestTableSize = size;
    ++g_TestInitialiserCalls;
}

LX_EXPORT void RegisterCallbacks(void* postMapEvent, void* createMap, void* addDouble, void* addString)
{
    g_TestCallbacks[0] = postMapEvent;
    g_TestCallbacks[1] = createMap;
    g_TestCallbacks[2] = addDouble;
    g_TestCallbacks[3] = addString;
    ++g_TestCallbackRegistrations;
}

LX_EXPORT void PreGraphicsInitialisation(const char* argument)
{
    strncat(g_TestPreGraphicsLog, argument ? argument : "(null)", sizeof(g_TestPreGraphicsLog) - 2);
    strcat(g_TestPreGraphicsLog, ";");
}

LX_EXPORT double add(double a, double b)
{
    ++g_TestCalls;
    return a + b;
}

LX_EXPORT double count_calls()
{
    return ++g_TestCalls;
}

// A text, two numbers and a text: "<a>:<x+y>:<b>".
LX_EXPORT const char* join(const char* a, double x, double y, const char* b)
{
    static char text[128];
    snprintf(text, sizeof(text), "%s:%g:%s", a ? a : "(null)", x + y, b ? b : "(null)");
    return text;
}

LX_EXPORT const char* no_text()
{
    return nullptr;
}

LX_EXPORT double is_null_text(const char* text)
{
    return text ? 0.0 : 1.0;
}

LX_EXPORT double number(double value)
{
    return value;
}

// Each argument weighted by its place, so that order and count show.
LX_EXPORT double weighted16(double a0, double a1, double a2, double a3, double a4, double a5, double a6, double a7,
                            double a8, double a9, double a10, double a11, double a12, double a13, double a14,
                            double a15)
{
    const double values[] = {a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15};
    double sum = 0;
    for (int i = 0; i < 16; ++i)
        sum += values[i] * (i + 1);
    return sum;
}

// The builtin signature: the sum of the arguments as numbers, and the count
// in the sign when self and other differ.
__attribute__((visibility("default"))) void builtin_sum(RValue& result, CInstance* self, CInstance* other, int argc,
                                                        RValue* args)
{
    double sum = 0;
    for (int i = 0; i < argc; ++i)
        sum += args[i].real;
    result.real = self == other ? sum : -sum;
    result.flags = 0;
    result.kind = VALUE_REAL;
}
