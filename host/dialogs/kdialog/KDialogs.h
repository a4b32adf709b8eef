// Dialogs shown by the kdialog program on the desktop (when zenity is not there).
#pragma once

#include "host/dialogs/ProgramDialogs.h"

namespace host {

// True when a display is open and kdialog is on the PATH.
bool KDialogs_Available();

class KDialogs : public ProgramDialogs {
public:
    KDialogs();

    int ShowErrorDialog(const char* caption, const char* text, bool canIgnore) override;
    bool OpenFile(const char* caption, const std::vector<FileFilter>& filters, std::string* path) override;
    bool ChooseFile(const char* caption, const FileRequest& request, std::string* path) override;

protected:
    ProgramRuns Runs(const DialogRequest& request) const override;
};

}  // namespace host
