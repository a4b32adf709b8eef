// Problems met while saving, loading or comparing game states, and the
// reports after which starting the players or reading a player's info or
// input goes on: each is printed as the error print words it, on the error
// console, and the work goes on. Nothing is raised as a script exception,
// which would end the work half done.
#pragma once

void Rollback_Report(const char* format, ...) __attribute__((format(printf, 1, 2)));
