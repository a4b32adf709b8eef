// What a test leaves in the process is put back after it, in one place: a
// listener runs the cleanups of TestCleanup.cpp after every test, whatever
// fixture the test had, so that the next test, in any order, meets the
// process as start-up left it.
#pragma once

// Called by the test entry before the tests run.
void TestCleanup_Install();
