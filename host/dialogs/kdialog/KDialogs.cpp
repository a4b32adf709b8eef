/*
 * Builds kdialog's command lines and reads its answers from the exit code or the printed line.
 * Messages, questions, inputs and logins are only described here, by Runs, and the base class runs
 * them; the error dialog and the file choosers run the program themselves and block until it ends.
 */
#include "host/dialogs/kdialog/KDialogs.h"

#include <string>
#include <vector>

#include "host/dialogs/DialogText.h"
#include "host/dialogs/Program.h"

namespace host {

namespace {

constexpr const char* kKDialog = "kdialog";

// "Images (*.png *.jpg)" lines, one per filter.
std::string FilterText(const std::vector<FileFilter>& filters)
{
    // Two filters give one text with a line break between them, such as "Images (*.png *.jpg)" and
    // then "All (*)".
    std::string text;
    for (const FileFilter& filter : filters) {
        std::string patterns;
        for (const std::string& pattern : filter.patterns)
            patterns += (patterns.empty() ? "" : " ") + pattern;
        text += (text.empty() ? "" : "\n") + filter.description + " (" + patterns + ")";
    }
    return text;
}

// Options carry their texts after "=", and further texts follow "--", so no
// text of the game is ever read as an option.
std::string Option(const char* name, const std::string& value)
{
    return std::string(name) + "=" + value;
}

}  // namespace

bool KDialogs_Available()
{
    return Program_UsableOnDesktop(kKDialog);
}

KDialogs::KDialogs() : ProgramDialogs(kKDialog) { }

int KDialogs::ShowErrorDialog(const char* caption, const char* text, bool canIgnore)
{
    const std::string title = Option("--title", DialogText_WellFormed(caption));
    const std::string body = DialogText_WellFormed(text);
    if (!canIgnore) {
        // With Abort as the only answer, the exit code does not matter.
        Program_Run(kKDialog, {title, Option("--error", body)});
        return kErrorDialogAbort;
    }
    const int code = Program_Run(kKDialog,
                                 {title, Option("--warningyesno", body), "--yes-label=Abort", "--no-label=Ignore"});
    // Exit code 1 is the No button, labelled Ignore; 0 and the -1 of a run that failed both abort.
    return code == 1 ? kErrorDialogIgnore : kErrorDialogAbort;
}

bool KDialogs::OpenFile(const char* caption, const std::vector<FileFilter>& filters, std::string* path)
{
    FileRequest request;
    request.filters = filters;
    return ChooseFile(caption, request, path);
}

bool KDialogs::ChooseFile(const char* caption, const FileRequest& request, std::string* path)
{
    std::string start = request.directory.empty() ? std::string(".") : request.directory;
    // A folder "/tmp/" with the name "a.txt" gives "/tmp/a.txt", and no folder gives "./a.txt".
    if (!request.defaultName.empty())
        start += (start.back() == '/' ? "" : "/") + request.defaultName;
    std::vector<std::string> arguments = {Option("--title", request.title.empty() ? caption : request.title),
                                          Option(request.save ? "--getsavefilename" : "--getopenfilename", start)};
    if (!request.filters.empty()) {
        arguments.push_back("--");
        arguments.push_back(FilterText(request.filters));
    }
    // A cancel or an empty printed path gives false and leaves path unchanged.
    return Program_RunForLine(kKDialog, arguments, path, false);
}

ProgramRuns KDialogs::Runs(const DialogRequest& request) const
{
    const std::string title = Option("--title", request.caption);
    switch (request.kind) {
    case DialogKind::Message:
        return {{title, Option("--msgbox", request.text)}};
    case DialogKind::Question:
        return {{title, Option("--yesno", request.text)}};
    case DialogKind::Input:
        return {{title, Option("--inputbox", request.text), "--", request.defaultText}};
    case DialogKind::Login:
        // A login takes the two runs below, the user name first, because ProgramDialog::Finish
        // reads the first line as the user and the second as the password.
        break;
    }
    // kdialog's password box takes no default.
    return {{title, "--inputbox=Username", "--", request.text}, {title, "--password=Password"}};
}

}  // namespace host
