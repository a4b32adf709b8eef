// Parsing the runner's command line: options parsed once per pass of the
// restart loop into the settings of the subsystems that own them.
#pragma once

void CommandLine_Parse(const char* line);
// Reads the token at position into the token buffer and the argument list;
// returns the position after it.
const char* CommandLine_NextToken(const char* text, const char* position);
// The token most recently read.
const char* CommandLine_Token();

// Builds the command line text from argv: arguments that hold spaces are quoted.
char* CommandLine_FromArgv(int argc, char** argv);
