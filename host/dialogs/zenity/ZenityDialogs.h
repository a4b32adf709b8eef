// Dialogs shown by the zenity program on the desktop.
#pragma once

#include "host/dialogs/ProgramDialogs.h"

namespace host {

// True when a display is open and zenity is on the PATH.
bool ZenityDialogs_Available();

class ZenityDialogs : public ProgramDialogs {
public:
    ZenityDialogs();

    int ShowErrorDialog(const char* caption, const char* text, bool canIgnore) override;
    bool OpenFile(const char* caption, const std::vector<FileFilter>& filters, std::string* path) override;
    bool ChooseFile(const char* caption, const FileRequest& request, std::string* path) override;

protected:
    ProgramRuns Runs(const DialogRequest& request) const override;
};

}  // namespace host
