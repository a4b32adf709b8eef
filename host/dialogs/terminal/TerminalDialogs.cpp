#include "host/dialogs/terminal/TerminalDialogs.h"

#include <strings.h>

#include <cstring>

namespace host {

bool TerminalDialogs::ReadLine(char* line, int size)
{
    if (!fgets(line, size, m_input))
        return false;
    line[strcspn(line, "\r\n")] = '\0';
    return true;
}

void TerminalDialogs::ShowMessage(const char* caption, const char* text)
{
    fprintf(m_output, "\n== %s ==\n%s\n[Press Enter] ", caption, text);
    fflush(m_output);
    char line[256];
    ReadLine(line, sizeof(line));
}

int TerminalDialogs::ShowErrorDialog(const char* caption, const char* text, bool canIgnore)
{
    fprintf(m_output, "\n== %s ==\n%s\n", caption, text);
    char line[256];
    for (;;) {
        fputs(canIgnore ? "[A]bort or [I]gnore? " : "[A]bort? ", m_output);
        fflush(m_output);
        if (!ReadLine(line, sizeof(line)))
            return kErrorDialogAbort;
        if (strcasecmp(line, "a") == 0 || strcasecmp(line, "abort") == 0)
            return kErrorDialogAbort;
        if (canIgnore && (strcasecmp(line, "i") == 0 || strcasecmp(line, "ignore") == 0))
            return kErrorDialogIgnore;
    }
}

bool TerminalDialogs::OpenFile(const char* caption, const std::vector<FileFilter>&, std::string* path)
{
    fprintf(m_output, "\n== %s ==\nFile to open (empty to cancel): ", caption);
    fflush(m_output);
    char line[4096];
    if (!ReadLine(line, sizeof(line)) || !line[0])
        return false;
    *path = line;
    return true;
}

}  // namespace host
