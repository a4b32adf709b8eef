// "options.ini" beside the game file: what it asks of the runner.
#pragma once

class IniFile;

// What "options.ini" asked for.
struct IniOptions {
    bool orientLandscape;
    bool orientLandscapeFlipped;
    bool orientPortrait;
    bool orientPortraitFlipped;
    bool alternateSync;
};
extern IniOptions g_IniOptions;

// Applies a parsed "options.ini".
void Options_ReadIni(IniFile* ini);
void Options_ReadIniWindows(IniFile* ini);
// Reads "options.ini" beside the game file, when there is one.
void Options_LoadIniBeside(const char* gamePath);
// Frees the parsed "options.ini".
void Options_FreeIni();
