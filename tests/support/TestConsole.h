// Consoles for tests: one that keeps what it is given, in place of one of the
// process's consoles while it lives, and one that writes to standard error,
// where death tests look.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Console.h"

// Keeps every write, whole and apart. Installed as one of the process's
// consoles, it takes that console's place and gives it back when it goes.
// The audio and network threads write while a test reads: writes and reads
// take a lock.
class TestConsole : public tagIConsole {
public:
    TestConsole() = default;
    explicit TestConsole(tagIConsole*& console) { Install(console); }
    ~TestConsole() override
    {
        if (m_console)
            *m_console = m_saved;
    }
    TestConsole(const TestConsole&) = delete;
    TestConsole& operator=(const TestConsole&) = delete;

    // For fixtures that take the console at a point of their set-up, which
    // a test may run again.
    void Install(tagIConsole*& console)
    {
        if (m_console)
            *m_console = m_saved;
        m_console = &console;
        m_saved = console;
        console = this;
    }

    void OutputV(const char* format, va_list args) override
    {
        va_list measure;
        va_copy(measure, args);
        const int length = vsnprintf(nullptr, 0, format, measure);
        va_end(measure);
        std::string write(size_t(length > 0 ? length : 0), '\0');
        vsnprintf(write.data(), write.size() + 1, format, args);
        std::lock_guard<std::mutex> guard(m_lock);
        m_text += write;
        m_writes.push_back(std::move(write));
    }

    // Everything written, in order.
    std::string Text() const
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_text;
    }

    // Each write as it came.
    std::vector<std::string> Writes() const
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_writes;
    }

    // How often piece occurs in the text.
    int Count(const std::string& piece) const
    {
        const std::string text = Text();
        int count = 0;
        for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size()))
            ++count;
        return count;
    }

    bool Has(const std::string& piece) const { return Text().find(piece) != std::string::npos; }

    void Clear()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_text.clear();
        m_writes.clear();
    }

    // The text, leaving the console empty.
    std::string Take()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_writes.clear();
        return std::exchange(m_text, std::string());
    }

private:
    tagIConsole** m_console = nullptr;
    tagIConsole* m_saved = nullptr;
    mutable std::mutex m_lock;
    std::string m_text;
    std::vector<std::string> m_writes;
};

// The three consoles of the process kept while alive.
struct ConsoleCapture {
    TestConsole debug{g_pDebugConsole};
    TestConsole error{g_pErrorConsole};
    TestConsole output{g_pOutputConsole};
};

// Writes to standard error, where death tests look.
class StderrConsole : public tagIConsole {
public:
    void OutputV(const char* format, va_list args) override { vfprintf(stderr, format, args); }
};
