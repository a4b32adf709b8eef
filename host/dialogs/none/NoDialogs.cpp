#include "host/dialogs/none/NoDialogs.h"

#include <cstdio>

namespace host {

void NoDialogs::ShowMessage(const char* caption, const char* text)
{
    fprintf(stderr, "%s%s%s\n", caption, *caption ? ": " : "", text);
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
