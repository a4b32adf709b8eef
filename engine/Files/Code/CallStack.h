// The call-stack list of compiled code: one frame per running function, on the
// native stack, newest first. The error report and the debugger walk it.
#pragma once

#include <cstdint>

struct CallStackFrame {
    CallStackFrame* previous;
    const char* name;
    int32_t line;  // the script line of the statement being run; -1 for a builtin
};

extern CallStackFrame* g_pCallStackHead;

// Links a frame for the lifetime of a compiled function, so that every way
// out unlinks it.
class CallStackScope {
public:
    explicit CallStackScope(const char* name, int32_t line = 0) : m_frame{g_pCallStackHead, name, line}
    {
        g_pCallStackHead = &m_frame;
    }
    ~CallStackScope() { g_pCallStackHead = m_frame.previous; }
    CallStackScope(const CallStackScope&) = delete;
    CallStackScope& operator=(const CallStackScope&) = delete;

    void SetLine(int32_t line) { m_frame.line = line; }

private:
    CallStackFrame m_frame;
};
