#include "host/dialogs/zenity/ZenityDialogs.h"

#include <string>
#include <vector>

#include "host/dialogs/Program.h"

namespace host {

namespace {

constexpr const char* kZenity = "zenity";

std::string Title(const char* caption)
{
    return std::string("--title=") + caption;
}

// "desc | *.png *.jpg" for each filter.
void AddFilters(std::vector<std::string>* arguments, const std::vector<FileFilter>& filters)
{
    for (const FileFilter& filter : filters) {
        std::string patterns;
        for (const std::string& pattern : filter.patterns)
            patterns += (patterns.empty() ? "" : " ") + pattern;
        arguments->push_back("--file-filter=" + filter.description + " | " + patterns);
    }
}

}  // namespace

bool ZenityDialogs_Available()
{
    return Program_UsableOnDesktop(kZenity);
}

void ZenityDialogs::ShowMessage(const char* caption, const char* text)
{
    Program_Run(kZenity, {"--info", "--no-markup", Title(caption), std::string("--text=") + text});
}

int ZenityDialogs::ShowErrorDialog(const char* caption, const char* text, bool canIgnore)
{
    const std::string body = std::string("--text=") + text;
    if (!canIgnore) {
        Program_Run(kZenity, {"--error", "--no-markup", Title(caption), body, "--ok-label=Abort"});
        return kErrorDialogAbort;
    }
    // Ignore is the cancel button, so closing the window also goes on.
    const int code = Program_Run(
        kZenity, {"--question", "--no-markup", Title(caption), body, "--ok-label=Abort", "--cancel-label=Ignore"});
    return code == 1 ? kErrorDialogIgnore : kErrorDialogAbort;
}

bool ZenityDialogs::OpenFile(const char* caption, const std::vector<FileFilter>& filters, std::string* path)
{
    FileRequest request;
    request.filters = filters;
    return ChooseFile(caption, request, path);
}

bool ZenityDialogs::ChooseFile(const char* caption, const FileRequest& request, std::string* path)
{
    std::vector<std::string> arguments = {"--file-selection"};
    if (request.save) {
        arguments.push_back("--save");
        arguments.push_back("--confirm-overwrite");
    }
    arguments.push_back(Title(request.title.empty() ? caption : request.title.c_str()));
    if (!request.directory.empty() || !request.defaultName.empty()) {
        std::string start = request.directory;
        if (!start.empty() && start.back() != '/')
            start += '/';
        arguments.push_back("--filename=" + start + request.defaultName);
    }
    AddFilters(&arguments, request.filters);
    return Program_RunForLine(kZenity, arguments, path, false);
}

bool ZenityDialogs::AskQuestion(const char* caption, const char* text)
{
    return Program_Run(kZenity, {"--question", "--no-markup", Title(caption), std::string("--text=") + text}) == 0;
}

bool ZenityDialogs::AskString(const char* caption, const char* prompt, const char* defaultText, std::string* answer)
{
    return Program_RunForLine(
        kZenity,
        {"--entry", Title(caption), std::string("--text=") + prompt, std::string("--entry-text=") + defaultText},
        answer, true);
}

bool ZenityDialogs::AskLogin(const char* caption, const char*, const char*, std::string* user, std::string* password)
{
    // zenity prints "user|password"; a user name holds no "|" here.
    std::string line;
    if (!Program_RunForLine(kZenity, {"--password", "--username", Title(caption)}, &line, true))
        return false;
    const size_t bar = line.find('|');
    *user = line.substr(0, bar);
    *password = bar == std::string::npos ? std::string() : line.substr(bar + 1);
    return true;
}

}  // namespace host
