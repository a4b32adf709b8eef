// The runner's command line as settings: what the options asked for, read
// all over the runner, and every token kept for parameter_string.
#pragma once

#include <cstdint>

struct CommandLineSettings {
    bool trace = false;
    bool vmtrace = false;
    bool extensionsOff = false;
    bool noAudio = false;
    bool inAWindow = false;
    bool software = false;
    bool intel = false;
    bool intelSecond = false;
    bool networkDebug = false;
    bool vanillaGFX = false;
    bool record = false;
    bool playback = false;
    bool output = false;
    bool debugOutput = false;
    // "-headless": no game dialog, no main loop, no error dialog, no splash.
    bool headless = false;
    bool sleepMarginGiven = false;
    bool vertexBufferMethodGiven = false;
    bool multipleVertexBuffers = true;
    bool noVertexBuffers = false;
    bool compressTextures = false;
    bool manualVSync = false;
    bool noDirectInput = false;
    bool runTest = false;
    int32_t debugOverlayFlags = 0;
    int32_t profileDumpInterval = 0;
    char* exitGame = nullptr;
    char* dir = nullptr;
    char* vxdebugPath = nullptr;
    char* inputFile = nullptr;
    char* outputFile = nullptr;
    char* debugOutputFile = nullptr;
    char* minidumpDir = nullptr;
    char* profileDumpFile = nullptr;
};
extern CommandLineSettings g_CommandLine;

// The game data file (UTF-8, owned); null when none is known.
extern char* g_GameFilePath;
// Errors are shown in the error dialog.
extern bool g_ShowErrors;

// Every token of the last parse, options and arguments included.
extern char** g_Arguments;
extern int32_t g_ArgumentCount;

// The text after the first "=" of the first argument after the program's
// path that begins with the key and holds a "="; empty without one.
const char* CommandLine_GetParameter(const char* key);
