#include "host/dialogs/scripted/ScriptedDialogs.h"

#include <strings.h>

#include <cstdio>
#include <string>

namespace host {

namespace {

void ReportRunOut(const char* caption)
{
    fprintf(stderr, "LX_DIALOG_ANSWERS: no answer left for the dialog \"%s\"; taking its default\n", caption);
}

}  // namespace

void ScriptedDialogs::ShowMessage(const char* caption, const char* text)
{
    // Nobody reads the box in an unattended run: its text goes to the log.
    fprintf(stderr, "%s%s%s\n", caption, *caption ? ": " : "", text);
    std::string answer;
    if (!m_answers.Next(&answer))
        ReportRunOut(caption);
}

int ScriptedDialogs::ShowErrorDialog(const char* caption, const char*, bool canIgnore)
{
    std::string answer;
    if (!m_answers.Next(&answer)) {
        ReportRunOut(caption);
        return kErrorDialogAbort;
    }
    if (strcasecmp(answer.c_str(), "abort") == 0)
        return kErrorDialogAbort;
    if (strcasecmp(answer.c_str(), "ignore") == 0 && canIgnore)
        return kErrorDialogIgnore;
    fprintf(stderr, "LX_DIALOG_ANSWERS: \"%s\" does not answer the dialog \"%s\" (%s); taking Abort\n",
            answer.c_str(), caption, canIgnore ? "abort or ignore" : "abort");
    return kErrorDialogAbort;
}

bool ScriptedDialogs::OpenFile(const char* caption, const std::vector<FileFilter>&, std::string* path)
{
    std::string answer;
    if (!m_answers.Next(&answer)) {
        ReportRunOut(caption);
        return false;
    }
    if (answer.empty() || strcasecmp(answer.c_str(), "cancel") == 0)
        return false;
    *path = answer;
    return true;
}

}  // namespace host
