#include "Win32/CrashHandler.h"

#include <execinfo.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Files/Code/CallStack.h"
#include "Files/Code/VMHooks.h"
#include "Lumbrix/GamePaths.h"

CrashDumpSettings g_CrashDumpSettings;

// Everything below runs inside a signal handler: only async-signal-safe
// calls, fixed buffers, no allocation.
namespace {

constexpr int kMaxCallStackEntries = 100;
constexpr int kMaxBacktrace = 128;
constexpr size_t kAltStackSize = 64 * 1024;
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

alignas(16) char s_AltStack[kAltStackSize];

// A line of text assembled in a fixed buffer; what does not fit is cut.
class Line {
public:
    Line& Text(const char* text)
    {
        for (; text && *text; ++text)
            Put(*text);
        return *this;
    }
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
            return Number(0ULL - static_cast<unsigned long long>(value));
        }
        return Number(static_cast<unsigned long long>(value));
    }
    void WriteTo(int fd) const
    {
        size_t done = 0;
        while (done < m_length) {
            const ssize_t n = write(fd, m_buffer + done, m_length - done);
            if (n <= 0 && errno != EINTR)
                return;
            if (n > 0)
                done += size_t(n);
        }
    }
    const char* CString()
    {
        m_buffer[m_length] = '\0';
        return m_buffer;
    }
    size_t Length() const { return m_length; }

private:
    void Put(char c)
    {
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
        if (frame->line >= 0)
            line.Text(":").Signed(frame->line + 1LL);
        line.Text("\n").WriteTo(fd);
    }
}

// The text form of a fresh UUID, or false when none can be read.
bool ReadUuid(char* text, size_t size)
{
    const int fd = open("/proc/sys/kernel/random/uuid", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const ssize_t n = read(fd, text, size - 1);
    close(fd);
    if (n <= 0)
        return false;
    text[n] = '\0';
    text[strcspn(text, "\n")] = '\0';
    return text[0] != '\0';
}

// Copies the memory map (modules and regions, not their contents).
void CopyMemoryMap(int out)
{
    const int in = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return;
    char block[4096];
    for (ssize_t n = read(in, block, sizeof(block)); n > 0; n = read(in, block, sizeof(block))) {
        if (write(out, block, size_t(n)) != n)
            break;
    }
    close(in);
}

void WriteReport(int fd, int signal, const siginfo_t* info)
{
    Line header;
    header.Text("Crash report\nsignal ").Signed(signal).Text(" (").Text(sigabbrev_np(signal)).Text(")");
    if (info)
        header.Text(" code ").Signed(info->si_code).Text(" address 0x").Number(uintptr_t(info->si_addr), 16);
    header.Text("\n\nScript call stack:\n").WriteTo(fd);
    WriteCallStack(fd);
    VMRunningCodeInfo running{};
    if (VM_GetRunningCodeInfo(&running))
        Line().Text("Failing function: ").Text(running.name).Text("\n").WriteTo(fd);
    Print(fd, "\nNative backtrace:\n");
    void* frames[kMaxBacktrace];
    backtrace_symbols_fd(frames, backtrace(frames, kMaxBacktrace), fd);
    if (g_CrashDumpSettings.large) {
        Print(fd, "\nMemory map:\n");
        CopyMemoryMap(fd);
    }
}

}  // namespace

void CreateMiniDump(int signal, const siginfo_t* info)
{
    char uuid[64];
    if (!ReadUuid(uuid, sizeof(uuid)))
        strcpy(uuid, "crash");
    Print(STDOUT_FILENO, "CreateMiniDump called...\n");
    Line().Text("minidump - ").Text(uuid).Text("\n").WriteTo(STDOUT_FILENO);

    const char* directory = g_CrashDumpSettings.directory ? g_CrashDumpSettings.directory : GetSavePrePend();
    const size_t length = strlen(directory);
    // An empty directory means the working directory, not the root.
    const bool endsWithSeparator = length == 0 || directory[length - 1] == '/' || directory[length - 1] == '\\';
    if (length > 0)
        mkdir(directory, 0755);
    Line path;
    path.Text(directory).Text(endsWithSeparator ? "" : "/").Text(uuid).Text(".dmp");
    const char* fileName = path.CString();

    const int fd = open(fileName, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        Line().Text("CreateFile ").Text(fileName).Text(" failed. Error: ").Signed(errno).Text(" \n").WriteTo(
            STDOUT_FILENO);
        return;
    }
    WriteReport(fd, signal, info);
    Print(STDOUT_FILENO, "Minidump created.\n");
    Line().Text("Minidump filepath is ").Text(fileName).Text(".\n").WriteTo(STDOUT_FILENO);
    close(fd);
}

void Win32_ExceptionFilter(int signal, siginfo_t* info, void*)
{
    Print(STDOUT_FILENO, "\n");
    Print(STDOUT_FILENO, "Exception detected during headless!\n");
    Print(STDOUT_FILENO, "LXL stack frame is!\n");
    WriteCallStack(STDOUT_FILENO);
    VMRunningCodeInfo running{};
    if (VM_GetRunningCodeInfo(&running)) {
        Print(STDOUT_FILENO, "Failing function is\n");
        Line().Text(running.name).Text("\n").WriteTo(STDOUT_FILENO);
    }
    if (g_CrashDumpSettings.enabled)
        CreateMiniDump(signal, info);
    Line()
        .Text("Exception happened code=")
        .Number(unsigned(signal), 16, 8)
        .Text(" address=0x")
        .Number(info ? uintptr_t(info->si_addr) : 0, 16)
        .Text("\n")
        .WriteTo(STDOUT_FILENO);
    _exit(1);
}

void CrashHandler_Install()
{
    // The first backtrace loads the unwinder, which must not happen inside the handler.
    void* warmUp[1];
    backtrace(warmUp, 1);

    stack_t stack{};
    stack.ss_sp = s_AltStack;
    stack.ss_size = sizeof(s_AltStack);
    sigaltstack(&stack, nullptr);

    struct sigaction action {};
    action.sa_sigaction = Win32_ExceptionFilter;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int signal : kCrashSignals)
        sigaction(signal, &action, nullptr);
}

void Win32_RuntimeErrorHook(int type, const char* file, int line, const char* module)
{
    printf("Error type %d at %s line %d in %s", type, file, line, module);
    fflush(stdout);
    exit(1);
}
