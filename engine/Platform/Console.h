// Console objects: every text the runner prints goes through one of them.
#pragma once

#include <cstdarg>
#include <cstdint>

class tagIConsole {
public:
    virtual ~tagIConsole() = default;
    // Every console can take text.
    virtual bool IsReady() { return true; }
    virtual void OutputV(const char* format, va_list args) = 0;

    void Output(const char* format, ...) __attribute__((format(printf, 2, 3)));
};

// Discards everything.
class DummyConsole : public tagIConsole {
public:
    void OutputV(const char*, va_list) override { }
};

// Standard output, the debugger output and a log file; the stream selects
// which log file (and whether one is written at all).
class TConsole : public tagIConsole {
public:
    explicit TConsole(bool errorStream) : m_errorStream(errorStream) { }
    void OutputV(const char* format, va_list args) override;

private:
    bool m_errorStream;
    bool m_reportedLogFailure = false;
};

// Collects text in memory for a long message; the owner reads Text().
class TErrStreamConsole : public tagIConsole {
public:
    TErrStreamConsole();
    ~TErrStreamConsole() override;
    TErrStreamConsole(const TErrStreamConsole&) = delete;
    TErrStreamConsole& operator=(const TErrStreamConsole&) = delete;

    void OutputV(const char* format, va_list args) override;
    const char* Text() const { return m_text; }
    int32_t Capacity() const { return m_capacity; }
    void Clear();

private:
    int32_t m_capacity;
    int32_t m_length;
    char* m_text;
};

// What the command line says about the consoles.
struct ConsoleSettings {
    bool outputDebugString = false;  // "-outputdebugstring": copy every line to standard error
    const char* outputFile = nullptr;  // "-output": the output console appends here
    const char* debugOutputFile = nullptr;  // "-debugoutput": the debug and error consoles append here
    bool version2 = false;  // a game of the second format: lines cut and their ends normalised
};
extern ConsoleSettings g_ConsoleSettings;

// The three consoles of the process; usable before Console_Init.
extern tagIConsole* g_pDebugConsole;
extern tagIConsole* g_pErrorConsole;
extern tagIConsole* g_pOutputConsole;

// Picks the consoles for g_ConsoleSettings: the debug console stays silent
// unless "-debugoutput" was given.
void Console_Init();
