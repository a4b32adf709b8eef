/*
 * Formats printf-style text and sends it to standard output, standard error, a log file or a
 * growing memory buffer. Output packs its arguments into a va_list and calls the virtual OutputV,
 * so the console's type decides where the text goes. Console_Init points the shared console
 * pointers according to g_ConsoleSettings, so the settings must be filled in before it runs.
 */
#include "Platform/Console.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "Platform/MemoryManager.h"
#include "host/fs/File.h"

ConsoleSettings g_ConsoleSettings;

namespace {

constexpr int kLineSize = 4096;
constexpr int32_t kErrStreamInitialCapacity = 102400;
constexpr int kErrStreamScratchSize = 16384;

DummyConsole s_DummyConsole;
TConsole s_ErrorStreamConsole(true);
TConsole s_OutputStreamConsole(false);

// Appends to the log file; false when it cannot be opened.
bool AppendToFile(const char* path, const char* text)
{
    FILE* file = host::File_Open(path, "a+");
    if (!file)
        return false;
    fputs(text, file);
    fclose(file);
    return true;
}

// Writes text with each "\r\n" or "\n\r" pair as one "\n".
void WriteNormalised(const char* text, FILE* stream)
{
    // The text must be shorter than kLineSize; the result is never longer than its input, so it
    // fits.
    char line[kLineSize];
    int length = 0;
    for (const char* p = text; *p; ++p) {
        // Both orders count as one line end: "a\r\nb" and "a\n\rb" each give "a\nb", while a lone
        // '\r' is kept.
        const bool pair = (p[0] == '\r' && p[1] == '\n') || (p[0] == '\n' && p[1] == '\r');
        if (pair) {
            line[length++] = '\n';
            ++p;
            continue;
        }
        line[length++] = *p;
    }
    fwrite(line, 1, size_t(length), stream);
}

}  // namespace

tagIConsole* g_pDebugConsole = &s_DummyConsole;
tagIConsole* g_pErrorConsole = &s_ErrorStreamConsole;
tagIConsole* g_pOutputConsole = &s_OutputStreamConsole;

void tagIConsole::Output(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    OutputV(format, args);
    va_end(args);
}

void TConsole::OutputV(const char* format, va_list args)
{
    if (!format)
        return;
    if (!g_ConsoleSettings.version2) {
        // vfprintf uses up the list it is given, and vsnprintf below still needs args.
        va_list direct;
        va_copy(direct, args);
        vfprintf(stdout, format, direct);
        va_end(direct);
    }
    char line[kLineSize];
    vsnprintf(line, sizeof(line), format, args);
    if (g_ConsoleSettings.outputDebugString)
        fputs(line, stderr);
    const char* logFile = m_errorStream ? g_ConsoleSettings.debugOutputFile : g_ConsoleSettings.outputFile;
    // The append is tried on every call, but its failure is reported once per console.
    if (logFile && !AppendToFile(logFile, line) && !m_reportedLogFailure) {
        m_reportedLogFailure = true;
        fprintf(stderr, "cannot append to the log file %s: %s\n", logFile, strerror(errno));
    }
    if (g_ConsoleSettings.version2)
        WriteNormalised(line, stdout);
    fflush(stdout);
}

TErrStreamConsole::TErrStreamConsole()
    : m_capacity(kErrStreamInitialCapacity),
      m_length(0),
      m_text(static_cast<char*>(LX_ALLOC(size_t(kErrStreamInitialCapacity), false)))
{
    m_text[0] = '\0';
}

TErrStreamConsole::~TErrStreamConsole()
{
    MemoryManager_Free(m_text);
}

void TErrStreamConsole::OutputV(const char* format, va_list args)
{
    if (!format)
        return;
    char scratch[kErrStreamScratchSize];
    const int formatted = vsnprintf(scratch, sizeof(scratch), format, args);
    if (formatted <= 0)
        return;
    // vsnprintf returns the uncut length, so this measures what scratch really holds, at most
    // 16383 bytes.
    const int32_t added = int32_t(strnlen(scratch, sizeof(scratch)));
    // With 102000 bytes held and 500 added, 102502 reaches the capacity of 102400, which grows to
    // 103924.
    if (m_length + added + 2 >= m_capacity) {
        m_capacity += added + 1024;
        m_text = static_cast<char*>(LX_REALLOC(m_text, size_t(m_capacity)));
    }
    memcpy(m_text + m_length, scratch, size_t(added) + 1);
    m_length += added;
}

void TErrStreamConsole::Clear()
{
    m_text[0] = '\0';
    m_length = 0;
}

void Console_Init()
{
    // A fresh object also clears m_reportedLogFailure, so a log failure is reported again.
    s_ErrorStreamConsole = TConsole(true);
    s_OutputStreamConsole = TConsole(false);
    g_pDebugConsole = g_ConsoleSettings.debugOutputFile ? static_cast<tagIConsole*>(&s_ErrorStreamConsole)
                                                        : &s_DummyConsole;
    g_pErrorConsole = &s_ErrorStreamConsole;
    g_pOutputConsole = &s_OutputStreamConsole;
}
