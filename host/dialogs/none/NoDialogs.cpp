/*
 * Answers for a run without any dialogs: a message is logged, an error aborts and a file request
 * is cancelled.
 */
#include "host/dialogs/none/NoDialogs.h"

#include "host/dialogs/DialogText.h"

namespace host {

void NoDialogs::ShowMessage(const char* caption, const char* text)
{
    DialogText_Log(caption, text);
}

int NoDialogs::ShowErrorDialog(const char*, const char*, bool)
{
    return kErrorDialogAbort;
}

bool NoDialogs::OpenFile(const char*, const std::vector<FileFilter>&, std::string*)
{
    return false;
}

}  // namespace host
