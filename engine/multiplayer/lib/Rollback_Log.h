// The rollback library's diagnostic log. It is off unless the environment
// variable "rollback_log" is set when the first line is logged; with
// "rollback_log_file" also set, the lines go to "log-<process id>.log" in the
// working directory instead of standard output. Each line starts with the
// seconds and milliseconds since the first one ("61.234 : ").
#pragma once

// Whether lines are written, for callers that would build a text first.
bool Rollback_LogEnabled();
// printf-style; the format carries its own line end.
void Rollback_Log(const char* format, ...) __attribute__((format(printf, 1, 2)));
