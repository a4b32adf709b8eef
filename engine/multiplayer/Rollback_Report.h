// Problems met while saving, loading or comparing game states, and while
// the rollback game's start makes the players' objects: each is printed as
// the error print words it, on the error console, and the work goes on.
// Nothing is raised as a script exception: no script code waits for these,
// and a raise would end the work half done.
#pragma once

void Rollback_Report(const char* format, ...) __attribute__((format(printf, 1, 2)));
