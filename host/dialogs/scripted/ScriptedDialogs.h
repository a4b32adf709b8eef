// Dialogs answered from the scripted answer list (format in Dialogs.h).
#pragma once

#include "host/dialogs/Dialogs.h"
#include "host/dialogs/scripted/AnswerQueue.h"

namespace host {

class ScriptedDialogs : public DialogProvider {
public:
    explicit ScriptedDialogs(const char* path) : m_answers(path) {}

    void ShowMessage(const char* caption, const char* text) override;
    int ShowErrorDialog(const char* caption, const char* text, bool canIgnore) override;
    bool OpenFile(const char* caption, const std::vector<FileFilter>& filters, std::string* path) override;

private:
    AnswerQueue m_answers;
};

}  // namespace host
