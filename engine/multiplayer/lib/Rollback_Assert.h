// The rollback library's assertions: a broken invariant of its own state is
// reported with the condition's source text and ends the process with exit
// code 1. Values from a peer are checked before they can reach one.
#pragma once

#include <cstdint>

#define ROLLBACK_ASSERT(condition) ((condition) ? void(0) : Rollback_AssertFailed(#condition, __FILE__, __LINE__))

// Logs "Assertion: <condition> @ <file>:<line> (pid:<id>)", writes it to
// standard error, shows it, and ends the process.
[[noreturn]] void Rollback_AssertFailed(const char* condition, const char* file, int32_t line);
// A message box with the text, or the error console under "-headless".
void Rollback_ShowAssertion(const char* text);
