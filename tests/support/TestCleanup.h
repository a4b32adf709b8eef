// What a test leaves in the process is put back after it, in one place: a
// listener runs the cleanups after every test, whatever fixture the test had,
// so that the next test, in any order, meets the process as start-up left it.
// The script runtime's are built in; a test environment adds those of the
// layers its executable links.
#pragma once

using TestCleanup = void (*)();

// Runs after every test from now on, after those added before it.
void TestCleanup_Add(TestCleanup cleanup);

// Called by the test entry before the tests run.
void TestCleanup_Install();
