#include "host/dialogs/terminal/TerminalDialogs.h"

#include <strings.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace host {

bool TerminalDialogs::ReadLine(std::string* line)
{
    line->clear();
    int c;
    while ((c = fgetc(m_input)) != EOF && c != '\n')
        line->push_back(char(c));
    if (c == EOF && line->empty())
        return false;
    if (!line->empty() && line->back() == '\r')
        line->pop_back();
    return true;
}

bool TerminalDialogs::ReadSecretLine(std::string* line)
{
    const int fd = fileno(m_input);
    termios saved;
    const bool terminal = isatty(fd) && tcgetattr(fd, &saved) == 0;
    if (terminal) {
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(fd, TCSAFLUSH, &quiet);
    }
    const bool read = ReadLine(line);
    if (terminal) {
        tcsetattr(fd, TCSAFLUSH, &saved);
        fputc('\n', m_output);
    }
    return read;
}

void TerminalDialogs::Prompt(const char* text)
{
    fputs(text, m_output);
    fflush(m_output);
}

void TerminalDialogs::ShowMessage(const char* caption, const char* text)
{
    fprintf(m_output, "\n== %s ==\n%s\n", caption, text);
    Prompt("[Press Enter] ");
    std::string line;
    ReadLine(&line);
}

int TerminalDialogs::ShowErrorDialog(const char* caption, const char* text, bool canIgnore)
{
    fprintf(m_output, "\n== %s ==\n%s\n", caption, text);
    std::string line;
    for (;;) {
        Prompt(canIgnore ? "[A]bort or [I]gnore? " : "[A]bort? ");
        if (!ReadLine(&line))
            return kErrorDialogAbort;
        const char* typed = line.c_str();
        if (strcasecmp(typed, "a") == 0 || strcasecmp(typed, "abort") == 0)
            return kErrorDialogAbort;
        if (canIgnore && (strcasecmp(typed, "i") == 0 || strcasecmp(typed, "ignore") == 0))
            return kErrorDialogIgnore;
    }
}

bool TerminalDialogs::OpenFile(const char* caption, const std::vector<FileFilter>& filters, std::string* path)
{
    FileRequest request;
    request.filters = filters;
    if (!ChooseFile(caption, request, path))
        return false;
    *path = Dialogs_AbsolutePath(*path);
    return true;
}

bool TerminalDialogs::ChooseFile(const char* caption, const FileRequest& request, std::string* path)
{
    fprintf(m_output, "\n== %s ==\n", request.title.empty() ? caption : request.title.c_str());
    Prompt(request.save ? "File to save (empty to cancel): " : "File to open (empty to cancel): ");
    return ReadLine(path) && !path->empty();
}

bool TerminalDialogs::AskQuestion(const char* caption, const char* text)
{
    fprintf(m_output, "\n== %s ==\n%s\n", caption, text);
    std::string line;
    for (;;) {
        Prompt("[Y]es or [N]o? ");
        if (!ReadLine(&line))
            return false;
        const char* typed = line.c_str();
        if (strcasecmp(typed, "y") == 0 || strcasecmp(typed, "yes") == 0)
            return true;
        if (strcasecmp(typed, "n") == 0 || strcasecmp(typed, "no") == 0)
            return false;
    }
}

bool TerminalDialogs::AskString(const char* caption, const char* prompt, const char* defaultText, std::string* answer)
{
    fprintf(m_output, "\n== %s ==\n%s\n", caption, prompt);
    if (*defaultText)
        fprintf(m_output, "(Enter keeps \"%s\"; a single \".\" cancels)\n", defaultText);
    else
        fputs("(a single \".\" cancels)\n", m_output);
    Prompt("> ");
    if (!ReadLine(answer) || *answer == ".")
        return false;
    if (answer->empty())
        *answer = defaultText;
    return true;
}

bool TerminalDialogs::AskLogin(const char* caption, const char* defaultUser, const char*, std::string* user,
                               std::string* password)
{
    fprintf(m_output, "\n== %s ==\n", caption);
    if (*defaultUser)
        fprintf(m_output, "(Enter keeps \"%s\")\n", defaultUser);
    Prompt("Username: ");
    if (!ReadLine(user))
        return false;
    if (user->empty())
        *user = defaultUser;
    Prompt("Password: ");
    return ReadSecretLine(password);
}

}  // namespace host
