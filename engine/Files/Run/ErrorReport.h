// The error report: turns a runtime error's text into a script exception
// whose long message says where the error happened.
#pragma once

// Set by the shader compiler before it compiles (event type -1 then names
// the shader in the report).
void ErrorContext_Shader(bool fragment, const char* name);

// Raises the error as a "VXLXLException" struct, thrown natively.
[[noreturn]] void Error_Report(const char* text);

// Makes Error_Print raise its errors through Error_Report.
void ErrorReport_Init();
