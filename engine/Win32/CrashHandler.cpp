/*
 * Turns a crash signal into readable output and ends the process. Win32_ExceptionFilter prints the
 * script call stack and the failing function, has CreateMiniDump write a report file if that is
 * enabled, then exits with code 1. Text on this path is put together in Line objects on the stack
 * and written straight to a file descriptor. Win32_RuntimeErrorHook stands apart from it and uses
 * ordinary stdio.
 */
#include "Win32/CrashHandler.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Files/Code/CallStack.h"
#include "Files/Code/VM/VM_Hooks.h"
#include "Lumbrix/GamePaths.h"
#include "host/system/CrashReport.h"
#include "host/system/SignalSafe.h"

// Filled in by the command line parser. The directory is a borrowed pointer, so its string must
// stay alive for as long as a crash can be handled.
CrashDumpSettings g_CrashDumpSettings;

// Everything below runs inside a signal handler: only async-signal-safe
// calls, fixed buffers, no allocation.
namespace {

// Bounds the walk, so that a damaged list that loops back on itself still comes to an end.
constexpr int kMaxCallStackEntries = 100;

// A line of text assembled in a fixed buffer; what does not fit is cut.
class Line {
public:
    Line& Text(const char* text)
    {
        for (; text && *text; ++text)
            Put(*text);
        return *this;
    }
    // Collects the digits lowest first, pads with zeros, then puts them out in reverse: 11 in base
    // 16 with 8 digits gives 0000000b. The 32 digits are enough for any 64-bit value from base 4
    // up.
    Line& Number(unsigned long long value, unsigned base = 10, int minDigits = 1)
    {
        char digits[32];
        int count = 0;
        do {
            digits[count++] = "0123456789abcdef"[value % base];
            value /= base;
        } while (value != 0 && count < 32);
        while (count < minDigits && count < 32)
            digits[count++] = '0';
        while (count > 0)
            Put(digits[--count]);
        return *this;
    }
    Line& Signed(long long value)
    {
        if (value < 0) {
            Put('-');
            // Subtracting as unsigned also works for the lowest long long, whose positive
            // counterpart does not fit the signed type.
            return Number(0ULL - static_cast<unsigned long long>(value));
        }
        return Number(static_cast<unsigned long long>(value));
    }
    void WriteTo(int fd) const { host::SignalSafe_Write(fd, m_buffer, m_length); }
    const char* CString()
    {
        m_buffer[m_length] = '\0';
        return m_buffer;
    }
    size_t Length() const { return m_length; }

private:
    void Put(char c)
    {
        // Keeps the last byte free, so a line holds at most 1023 characters and CString can add
        // its terminator.
        if (m_length + 1 < sizeof(m_buffer))
            m_buffer[m_length++] = c;
    }

    char m_buffer[1024];
    size_t m_length = 0;
};

void Print(int fd, const char* text)
{
    Line().Text(text).WriteTo(fd);
}

// The script call stack as debug_get_callstack lists it: the name alone for
// a builtin, else "name:line" with the line counted from 1.
void WriteCallStack(int fd)
{
    int count = 0;
    for (const CallStackFrame* frame = g_pCallStackHead; frame && count < kMaxCallStackEntries;
         frame = frame->previous, ++count) {
        Line line;
        line.Text(frame->name);
        // A stored line of 0 prints as "name:1"; a negative one marks an entry without a line.
        if (frame->line >= 0)
            line.Text(":").Signed(frame->line + 1LL);
        line.Text("\n").WriteTo(fd);
    }
}

void WriteReport(int fd, const host::CrashSignal& signal)
{
    // The header is a single Line, so its parts share one buffer; each call stack entry below gets
    // a buffer of its own.
    Line header;
    header.Text("Crash report\nsignal ").Signed(signal.number).Text(" (").Text(signal.name).Text(")");
    header.Text(" code ").Signed(signal.code).Text(" address 0x").Number(signal.address, 16);
    header.Text("\n\nScript call stack:\n").WriteTo(fd);
    WriteCallStack(fd);
    VMRunningCodeInfo running{};
    if (VM_GetRunningCodeInfo(&running))
        Line().Text("Failing function: ").Text(running.name).Text("\n").WriteTo(fd);
    Print(fd, "\nNative backtrace:\n");
    host::CrashReport_WriteBacktrace(fd);
    if (g_CrashDumpSettings.large) {
        Print(fd, "\nMemory map:\n");
        host::CrashReport_WriteMemoryMap(fd);
    }
}

}  // namespace

// Creates the folder if need be, then the file. Without a usable file it prints the error number
// and returns, and the caller still goes on to exit.
void CreateMiniDump(const host::CrashSignal& signal)
{
    char uuid[64];
    // The fixed name stands in when no identifier can be made; the report is then called
    // crash.dmp.
    if (!host::CrashReport_NewUuid(uuid, sizeof(uuid)))
        strcpy(uuid, "crash");
    Print(host::kStandardOutput, "CreateMiniDump called...\n");
    Line().Text("minidump - ").Text(uuid).Text("\n").WriteTo(host::kStandardOutput);

    const char* directory = g_CrashDumpSettings.directory ? g_CrashDumpSettings.directory : GetSavePrePend();
    const size_t length = strlen(directory);
    // An empty directory means the working directory, not the root.
    const bool endsWithSeparator = length == 0 || directory[length - 1] == '/' || directory[length - 1] == '\\';
    if (length > 0)
        host::CrashReport_MakeFolder(directory);
    // The folder "dumps" gives "dumps/<uuid>.dmp" and an empty one "<uuid>.dmp". fileName points
    // into this object, which therefore has to live until the last message.
    Line path;
    path.Text(directory).Text(endsWithSeparator ? "" : "/").Text(uuid).Text(".dmp");
    const char* fileName = path.CString();

    int error = 0;
    const int fd = host::CrashReport_Create(fileName, &error);
    if (fd < 0) {
        Line()
            .Text("CreateFile ")
            .Text(fileName)
            .Text(" failed. Error: ")
            .Signed(error)
            .Text(" \n")
            .WriteTo(host::kStandardOutput);
        return;
    }
    WriteReport(fd, signal);
    Print(host::kStandardOutput, "Minidump created.\n");
    Line().Text("Minidump filepath is ").Text(fileName).Text(".\n").WriteTo(host::kStandardOutput);
    host::CrashReport_Close(fd);
}

// The call stack goes to standard output before any file is touched, so it is there even if the
// report cannot be created.
void Win32_ExceptionFilter(const host::CrashSignal& signal)
{
    Print(host::kStandardOutput, "\n");
    Print(host::kStandardOutput, "Exception detected during headless!\n");
    Print(host::kStandardOutput, "LXL stack frame is!\n");
    WriteCallStack(host::kStandardOutput);
    VMRunningCodeInfo running{};
    if (VM_GetRunningCodeInfo(&running)) {
        Print(host::kStandardOutput, "Failing function is\n");
        Line().Text(running.name).Text("\n").WriteTo(host::kStandardOutput);
    }
    if (g_CrashDumpSettings.enabled)
        CreateMiniDump(signal);
    Line()
        .Text("Exception happened code=")
        .Number(unsigned(signal.number), 16, 8)
        .Text(" address=0x")
        .Number(signal.address, 16)
        .Text("\n")
        .WriteTo(host::kStandardOutput);
    // Returning from the handler would run a faulting instruction again, so the process ends here.
    host::SignalSafe_Exit(1);
}

void CrashHandler_Install()
{
    host::CrashSignals_Install(Win32_ExceptionFilter);
}

// Calls printf and exit, which are not async-signal-safe, so the signal path above must not use
// it.
void Win32_RuntimeErrorHook(int type, const char* file, int line, const char* module)
{
    printf("Error type %d at %s line %d in %s", type, file, line, module);
    // The message has no line end, so it is pushed out before exit runs its handlers.
    fflush(stdout);
    exit(1);
}
