/*
 * Answers dialogs from a prepared list of lines instead of asking anyone. A dialog that needs an
 * answer takes one line through Take, even when the line turns out not to fit, so the list has to
 * follow the order in which the dialogs appear. An unfit line is reported on standard error and
 * Abort, No or cancel is taken; nothing is asked twice.
 */
#include "host/dialogs/scripted/ScriptedDialogs.h"

#include <strings.h>

#include <cstdio>
#include <string>

#include "host/dialogs/DialogText.h"

namespace host {

namespace {

void ReportWrongAnswer(const std::string& answer, const char* caption, const char* expected, const char* taken)
{
    fprintf(stderr, "LX_DIALOG_ANSWERS: \"%s\" does not answer the dialog \"%s\" (%s); taking %s\n", answer.c_str(),
            caption, expected, taken);
}

}  // namespace

bool ScriptedDialogs::Take(const char* caption, std::string* answer)
{
    return m_answers.Next(caption, answer) && !answer->empty();
}

void ScriptedDialogs::ShowMessage(const char* caption, const char* text)
{
    // Nobody reads the box in an unattended run: its text goes to the log.
    DialogText_Log(caption, text);
}

int ScriptedDialogs::ShowErrorDialog(const char* caption, const char*, bool canIgnore)
{
    std::string answer;
    if (!Take(caption, &answer))
        return kErrorDialogAbort;
    if (strcasecmp(answer.c_str(), "abort") == 0)
        return kErrorDialogAbort;
    // An "ignore" where ignoring is not allowed falls through and is reported as a wrong answer.
    if (strcasecmp(answer.c_str(), "ignore") == 0 && canIgnore)
        return kErrorDialogIgnore;
    ReportWrongAnswer(answer, caption, canIgnore ? "abort or ignore" : "abort", "Abort");
    return kErrorDialogAbort;
}

bool ScriptedDialogs::OpenFile(const char* caption, const std::vector<FileFilter>& filters, std::string* path)
{
    FileRequest request;
    request.filters = filters;
    if (!ChooseFile(caption, request, path))
        return false;
    *path = Dialogs_AbsolutePath(*path);
    return true;
}

bool ScriptedDialogs::ChooseFile(const char* caption, const FileRequest& request, std::string* path)
{
    // The title, when there is one, also names the dialog in the warning that the list has run
    // out. The path is passed on as the line holds it, not checked against the filters.
    return Take(request.title.empty() ? caption : request.title.c_str(), path);
}

bool ScriptedDialogs::AskQuestion(const char* caption, const char*)
{
    std::string answer;
    if (!Take(caption, &answer))
        return false;
    if (strcasecmp(answer.c_str(), "yes") == 0)
        return true;
    if (strcasecmp(answer.c_str(), "no") != 0)
        ReportWrongAnswer(answer, caption, "yes or no", "No");
    return false;
}

bool ScriptedDialogs::AskString(const char* caption, const char*, const char*, std::string* answer)
{
    // An empty line cancels here too; it does not stand for the default text.
    return Take(caption, answer);
}

bool ScriptedDialogs::AskLogin(const char* caption, const char*, const char*, std::string* user, std::string* password)
{
    std::string answer;
    if (!Take(caption, &answer))
        return false;
    // Only the first colon splits: "ann:a:b" gives the user "ann" and the password "a:b".
    const size_t colon = answer.find(':');
    if (colon == std::string::npos) {
        // The line is not echoed: it may be a password.
        fprintf(stderr, "LX_DIALOG_ANSWERS: the answer to the login dialog \"%s\" has no \":\"; cancelling it\n",
                caption);
        return false;
    }
    *user = answer.substr(0, colon);
    *password = answer.substr(colon + 1);
    return true;
}

}  // namespace host
