// Where the runtime's foundation prints until the consoles take over:
// the output console's text goes to standard output, the error console's
// to standard error.
#pragma once

void Log_Output(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Log_Error(const char* format, ...) __attribute__((format(printf, 1, 2)));
