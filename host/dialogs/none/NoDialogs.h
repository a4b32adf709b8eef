// No one to ask: every dialog takes its default answer. The text still goes
// to standard error so that it is not lost.
#pragma once

#include "host/dialogs/Dialogs.h"

namespace host {

class NoDialogs : public DialogProvider {
public:
    void ShowMessage(const char* caption, const char* text) override;
    int ShowErrorDialog(const char* caption, const char* text, bool canIgnore) override;
    bool OpenFile(const char* caption, const std::vector<FileFilter>& filters, std::string* path) override;
};

}  // namespace host
