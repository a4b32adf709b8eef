// Problems met while saving, loading or comparing game states: each is
// printed as the error print words it, on the error console, and the work
// goes on. Nothing is raised as a script exception: these run inside the
// session's back ends, not inside script code.
#pragma once

void Rollback_Report(const char* format, ...) __attribute__((format(printf, 1, 2)));
