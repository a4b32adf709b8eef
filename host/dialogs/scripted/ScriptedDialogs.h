// Dialogs answered from the scripted answer list (format in Dialogs.h).
#pragma once

#include "host/dialogs/Dialogs.h"
#include "host/dialogs/scripted/AnswerQueue.h"

namespace host {

class ScriptedDialogs : public DialogProvider {
public:
    explicit ScriptedDialogs(const char* path) : m_answers(path) { }

    void ShowMessage(const char* caption, const char* text) override;
    int ShowErrorDialog(const char* caption, const char* text, bool canIgnore) override;
    bool OpenFile(const char* caption, const std::vector<FileFilter>& filters, std::string* path) override;
    bool ChooseFile(const char* caption, const FileRequest& request, std::string* path) override;
    bool AskQuestion(const char* caption, const char* text) override;
    bool AskString(const char* caption, const char* prompt, const char* defaultText, std::string* answer) override;
    bool AskLogin(const char* caption, const char* defaultUser, const char* defaultPassword, std::string* user,
                  std::string* password) override;

private:
    // The next line; false (cancel) when the list has run out or the line is empty.
    bool Take(const char* caption, std::string* answer);

    AnswerQueue m_answers;
};

}  // namespace host
