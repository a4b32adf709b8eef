// Script exceptions outside the interpreter: the native exception that
// carries a thrown value, the exception struct of runtime errors, the
// unhandled path and the JS-style error objects.
#pragma once

#include <cstdint>

#include "Files/Code/Value/RValue.h"

// A thrown script value travelling through native code. It holds its own
// reference; throw it by value and catch it by reference.
class VXLXLException {
public:
    explicit VXLXLException(const RValue* thrown);
    VXLXLException(const VXLXLException& other);
    VXLXLException(VXLXLException&& other) noexcept;
    VXLXLException& operator=(const VXLXLException& other);
    VXLXLException& operator=(VXLXLException&& other) noexcept;
    ~VXLXLException();

    RValue value;
};

// The value of the last throw, holding its own reference.
extern RValue g_ExceptionValue;
// Set by a throw until a catch finishes it.
extern bool g_ExceptionPending;
// Set while a handler is chosen and execution has not resumed there.
extern bool g_ExceptionUnwinding;
// The exception_unhandled_handler method, or undefined.
extern RValue g_UnhandledHandler;

// Builds a "VXLXLException" struct into result (overwritten, not released).
// Frees each stack text and leaves the array itself to the caller.
void Exception_Create(RValue* result, const char* message, const char* longMessage, const char* script, int32_t line,
                      char** stackTexts, int32_t stackCount);

// Finds a handler for g_ExceptionValue. Without one, an exception struct is
// thrown natively and any other value is reported through Error_Print;
// returns only while errors are suppressed.
void Exception_Throw();

// Grays the value of a throw still pending for the collector: while catch
// or finally code runs nothing else may hold it.
void Exception_MarkPending();

// The end of an exception nobody caught: the unhandled handler when set,
// else the report between lines of '#' and Error_Show; then exits.
[[noreturn]] void Exception_ReportUnhandled(const RValue* value);

// Stores a new unhandled handler (kept alive as a root while it is a
// struct); previous receives the old one with its reference.
void Exception_SetUnhandledHandler(const RValue* handler, RValue* previous);

// A JS-style error object of the given name and prototype into result
// (overwritten, not released); message from the first argument.
void Error_Create(const char* name, VXObjectBase* prototype, RValue* result, int argc, RValue* args);
// Throws a new "ReferenceError" with the message.
void Exception_ThrowReferenceError(const char* message);
