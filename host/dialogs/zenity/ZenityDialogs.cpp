#include "host/dialogs/zenity/ZenityDialogs.h"

#include <string>
#include <vector>

#include "host/dialogs/DialogText.h"
#include "host/dialogs/Program.h"

namespace host {

namespace {

constexpr const char* kZenity = "zenity";

std::string Title(const char* caption)
{
    return "--title=" + DialogText_WellFormed(caption);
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

ZenityDialogs::ZenityDialogs() : ProgramDialogs(kZenity) { }

int ZenityDialogs::ShowErrorDialog(const char* caption, const char* text, bool canIgnore)
{
    const std::string body = "--text=" + DialogText_WellFormed(text);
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

ProgramRuns ZenityDialogs::Runs(const DialogRequest& request) const
{
    const std::string title = Title(request.caption.c_str());
    switch (request.kind) {
    case DialogKind::Message:
        return {{"--info", "--no-markup", title, "--text=" + request.text}};
    case DialogKind::Question:
        return {{"--question", "--no-markup", title, "--text=" + request.text}};
    case DialogKind::Input:
        return {{"--entry", title, "--text=" + request.text, "--entry-text=" + request.defaultText}};
    case DialogKind::Login:
        break;
    }
    // The user name and the password each in a box of its own, so that each
    // reaches the game whole, whatever it holds. The password's default is
    // never put on a command line, where any local user could read it.
    return {{"--entry", title, "--text=Username", "--entry-text=" + request.text}, {"--password", title}};
}

}  // namespace host
