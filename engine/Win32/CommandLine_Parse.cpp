/*
 * Splits the runner's command line into tokens and applies them to settings spread over several
 * subsystems. CommandLine_Parse is the loop: CommandLine_NextToken reads a token into g_Token and
 * adds a copy to g_Arguments, then ApplyOption looks it up and, for options with arguments, moves
 * the position past further tokens. There is one token buffer, so a token must be copied before
 * the next one is read. CommandLine_FromArgv goes the other way and joins separate arguments into
 * one line that this tokenizer can split again.
 */
#include "Win32/CommandLine_Parse.h"

#include <cstdlib>
#include <cstring>

#include "Files/Code/Code.h"
#include "Files/Code/GC/GC.h"
#include "Files/Code/Value/RValue.h"
#include "Files/Physics/Box2D/Physics_Assert.h"
#include "Lumbrix/CommandLine.h"
#include "Platform/Console.h"
#include "Platform/MemoryManager.h"
#include "Platform/Support_Various.h"
#include "Win32/CrashHandler.h"
#include "Window/MessagePump.h"

namespace {

constexpr size_t kTokenBytes = 4096;

// Overwritten whenever another token is read; the pointers that CommandLine_Token and
// CommandLine_ReadArgument return lead here, so they are good until the next read.
char g_Token[kTokenBytes];
int32_t g_ArgumentCapacity = 0;

void AppendArgument(const char* token)
{
    // Grows by doubling: 16 slots, then 32, then 64. The capacity outlives a parse, while the
    // count starts over at 0.
    if (g_ArgumentCount == g_ArgumentCapacity) {
        const int32_t capacity = g_ArgumentCapacity ? g_ArgumentCapacity * 2 : 16;
        g_Arguments = static_cast<char**>(LX_REALLOC(g_Arguments, sizeof(char*) * uint64_t(capacity)));
        g_ArgumentCapacity = capacity;
    }
    // Copies of earlier passes are kept until their slot is reused.
    MemoryManager_Free(g_Arguments[g_ArgumentCount]);
    g_Arguments[g_ArgumentCount++] = String_Duplicate(token);
}

// Replaces an owned string. The old one is freed first, so value must not point into it; the
// callers here pass g_Token.
void SetString(char** setting, const char* value)
{
    MemoryManager_Free(*setting);
    *setting = String_Duplicate(value);
}

// The argument of an option: the next token, or empty at the end of the line.
const char* CommandLine_ReadArgument(const char* text, const char** position)
{
    const char* next = CommandLine_NextToken(text, *position);
    // An unmoved position means that nothing but separators was left. A quoted empty argument does
    // move it and gives an empty token.
    if (next == *position) {
        g_Token[0] = '\0';
        return g_Token;
    }
    *position = next;
    return g_Token;
}

// Stops at the first character that is no digit: "12ms" gives 12, and text without a leading
// number, the empty token included, gives 0.
int32_t DecimalPrefix(const char* text)
{
    return int32_t(strtol(text, nullptr, 10));
}

// Also chooses the small crash report, so the order of options counts: "-headless -fullminidump"
// ends with the large report, the reverse order with the small one.
void ApplyHeadless()
{
    g_CommandLine.headless = true;
    g_CrashDumpSettings.enabled = true;
    g_CrashDumpSettings.large = false;
    g_GCSettings.enabled = 0;
}

// One option; false when the token names none.
bool ApplyOption(const char* option, const char* text, const char** position)
{
    CommandLineSettings& s = g_CommandLine;
    if (!strcmp(option, "-debug")) {
        // Has an effect only while no game file is set: a default game file found before parsing,
        // or an earlier "-game", makes this option do nothing.
        if (!g_GameFilePath) {
            s.debugOverlayFlags = 2;
            Physics_SetAssertHandler();
        }
    } else if (!strcmp(option, "-trace")) {
        s.trace = true;
    } else if (!strcmp(option, "-vmtrace")) {
        s.vmtrace = true;
    } else if (!strcmp(option, "-ext")) {
        s.extensionsOff = true;
    } else if (!strcmp(option, "-noerrors")) {
        g_ShowErrors = false;
    } else if (!strcmp(option, "-oldexec")) {
        g_CodeExecutionEnabled = false;
    } else if (!strcmp(option, "-noaudio")) {
        s.noAudio = true;
    } else if (!strcmp(option, "-inawindow")) {
        s.inAWindow = true;
    } else if (!strcmp(option, "-minidump")) {
        g_CrashDumpSettings.enabled = true;
        g_CrashDumpSettings.large = false;
    } else if (!strcmp(option, "-fullminidump")) {
        g_CrashDumpSettings.enabled = true;
        g_CrashDumpSettings.large = true;
    } else if (!strcmp(option, "-outputdebugstring")) {
        g_ConsoleSettings.outputDebugString = true;
    } else if (!strcmp(option, "-minidumpdir")) {
        SetString(&s.minidumpDir, CommandLine_ReadArgument(text, position));
        // Borrows the string that s.minidumpDir owns. SetString has just freed the previous one,
        // so this pointer must be renewed each time; the two output file names below work the same
        // way.
        g_CrashDumpSettings.directory = s.minidumpDir;
    } else if (!strcmp(option, "-game")) {
        SetString(&g_GameFilePath, CommandLine_ReadArgument(text, position));
    } else if (!strcmp(option, "-exit")) {
        // Names the game for the next pass; Runner_PrepareRestart turns it into a new command line
        // once this game has shut down.
        SetString(&s.exitGame, CommandLine_ReadArgument(text, position));
    } else if (!strcmp(option, "-dir")) {
        SetString(&s.dir, CommandLine_ReadArgument(text, position));
    } else if (!strcmp(option, "-vxdebugpath")) {
        SetString(&s.vxdebugPath, CommandLine_ReadArgument(text, position));
    } else if (!strcmp(option, "-record")) {
        s.record = true;
        // Shares inputFile with "-playback", so when both are given the later file name wins.
        SetString(&s.inputFile, CommandLine_ReadArgument(text, position));
    } else if (!strcmp(option, "-software")) {
        s.software = true;
    } else if (!strcmp(option, "-intel")) {
        s.intel = true;
        s.intelSecond = true;
    } else if (!strcmp(option, "-audiodebug")) {
        s.debugOverlayFlags += 0x10;
    } else if (!strcmp(option, "-networkdebug")) {
        s.networkDebug = true;
    } else if (!strcmp(option, "-vanillaGFX")) {
        s.vanillaGFX = true;
    } else if (!strcmp(option, "-playback")) {
        s.playback = true;
        SetString(&s.inputFile, CommandLine_ReadArgument(text, position));
    } else if (!strcmp(option, "-output")) {
        s.output = true;
        SetString(&s.outputFile, CommandLine_ReadArgument(text, position));
        g_ConsoleSettings.outputFile = s.outputFile;
    } else if (!strcmp(option, "-debugoutput")) {
        s.debugOutput = true;
        SetString(&s.debugOutputFile, CommandLine_ReadArgument(text, position));
        g_ConsoleSettings.debugOutputFile = s.debugOutputFile;
    } else if (!strcmp(option, "-headless")) {
        ApplyHeadless();
    } else if (!strcmp(option, "-profiledump")) {
        // Takes two tokens, the file and then the interval; the first must be stored before the
        // second is read into the same buffer.
        SetString(&s.profileDumpFile, CommandLine_ReadArgument(text, position));
        s.profileDumpInterval = DecimalPrefix(CommandLine_ReadArgument(text, position));
    } else if (!strcmp(option, "-sleepmargin")) {
        g_SleepMargin = DecimalPrefix(CommandLine_ReadArgument(text, position));
        s.sleepMarginGiven = true;
    } else if (!strcmp(option, "-multivb")) {
        s.vertexBufferMethodGiven = true;
        s.multipleVertexBuffers = false;
    } else if (!strcmp(option, "-novb")) {
        s.vertexBufferMethodGiven = true;
        s.noVertexBuffers = true;
    } else if (!strcmp(option, "-compresstextures")) {
        s.compressTextures = true;
    } else if (!strcmp(option, "-manualvsync")) {
        s.manualVSync = true;
    } else if (!strcmp(option, "-nodirectinput")) {
        s.noDirectInput = true;
    } else if (!strcmp(option, "-runTest")) {
        s.runTest = true;
    } else {
        return false;
    }
    return true;
}

}  // namespace

const char* CommandLine_Token()
{
    return g_Token;
}

// Returns the position it was given when no token is left, which is how callers detect the end.
// Quotes group text and are dropped, even inside a token: -game "a b.win" gives the tokens -game
// and a b.win, and x"y z" gives xy z. An unclosed quote runs to the end of the line.
const char* CommandLine_NextToken(const char*, const char* position)
{
    const char* p = position;
    // The space and the control characters below it separate tokens. The cast keeps bytes from
    // 0x80 up, as in UTF-8 names, from comparing as negative and being taken for separators.
    while (*p && static_cast<unsigned char>(*p) < '!')
        ++p;
    if (!*p)
        return position;
    size_t length = 0;
    bool quoted = false;
    for (; *p && (quoted || static_cast<unsigned char>(*p) >= '!'); ++p) {
        if (*p == '"') {
            quoted = !quoted;
            continue;
        }
        // Longer tokens are cut to the buffer.
        if (length < kTokenBytes - 1)
            g_Token[length++] = *p;
    }
    g_Token[length] = '\0';
    // Option names and their arguments alike land in g_Arguments, whether or not the option is
    // known.
    AppendArgument(g_Token);
    return p;
}

// Resets just the settings listed here; others, such as headless or trace, are left as an earlier
// pass set them. A null line does these resets and leaves the argument list alone.
void CommandLine_Parse(const char* line)
{
    g_CodeExecutionEnabled = true;
    g_CommandLine.debugOverlayFlags = 0;
    g_CommandLine.extensionsOff = false;
    g_CommandLine.record = false;
    g_CommandLine.playback = false;
    g_CommandLine.noAudio = false;
    g_CommandLine.inAWindow = false;
    if (!line)
        return;
    g_ArgumentCount = 0;
    const char* position = line;
    while (*position) {
        const char* next = CommandLine_NextToken(line, position);
        if (next == position)
            break;
        position = next;
        char option[kTokenBytes];
        // ApplyOption may read arguments into g_Token while it still holds the option's name, so
        // the name needs its own buffer.
        memcpy(option, g_Token, kTokenBytes);
        // The result is ignored: a token that names no option is skipped and stays available in
        // g_Arguments.
        ApplyOption(option, line, &position);
    }
}

char* CommandLine_FromArgv(int argc, char** argv)
{
    // Room for the worst case: three more characters for each argument, a space and two quotes,
    // and one for the terminator. The arguments run and "a b" reserve 1 + 6 + 6 = 13 bytes and use
    // 10.
    size_t total = 1;
    for (int i = 0; i < argc; ++i)
        total += strlen(argv[i]) + 3;
    auto* line = static_cast<char*>(LX_ALLOC(total, true));
    char* out = line;
    for (int i = 0; i < argc; ++i) {
        // An empty argument is quoted as well, since without quotes it would vanish between two
        // spaces.
        const bool quote = strchr(argv[i], ' ') || strchr(argv[i], '\t') || !argv[i][0];
        if (i > 0)
            *out++ = ' ';
        if (quote)
            *out++ = '"';
        const size_t length = strlen(argv[i]);
        memcpy(out, argv[i], length);
        out += length;
        if (quote)
            *out++ = '"';
    }
    *out = '\0';
    return line;
}
