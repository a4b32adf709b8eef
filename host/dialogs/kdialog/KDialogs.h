// Dialogs shown by the kdialog program on the desktop (when zenity is not there).
#pragma once

#include "host/dialogs/Dialogs.h"

namespace host {

// True when a display is open and kdialog is on the PATH.
bool KDialogs_Available();

class KDialogs : public DialogProvider {
public:
    void ShowMessage(const char* caption, const char* text) override;
    int ShowErrorDialog(const char* caption, const char* text, bool canIgnore) override;
    bool OpenFile(const char* caption, const std::vector<FileFilter>& filters, std::string* path) override;
    bool ChooseFile(const char* caption, const FileRequest& request, std::string* path) override;
    bool AskQuestion(const char* caption, const char* text) override;
    bool AskString(const char* caption, const char* prompt, const char* defaultText, std::string* answer) override;
    bool AskLogin(const char* caption, const char* defaultUser, const char* defaultPassword, std::string* user,
                  std::string* password) override;
};

}  // namespace host
