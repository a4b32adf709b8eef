// Dialogs asked on the terminal: the text and a prompt on one stream, the
// answer read as a line from another. Passwords are read without echo when
// the input is a terminal. The game's texts are shown with their control
// characters escaped (DialogText_ForTerminal).
//
// A modeless dialog takes its lines as they are typed and never waits for
// one. A modal dialog asked meanwhile takes the lines typed after its
// prompt; the modeless one then shows its question again.
#pragma once

#include <cstdio>
#include <memory>

#include "host/dialogs/Dialogs.h"

namespace host {

struct TerminalSession;

class TerminalDialogs : public DialogProvider {
public:
    TerminalDialogs(FILE* input, FILE* output);
    ~TerminalDialogs() override;

    void ShowMessage(const char* caption, const char* text) override;
    int ShowErrorDialog(const char* caption, const char* text, bool canIgnore) override;
    bool OpenFile(const char* caption, const std::vector<FileFilter>& filters, std::string* path) override;
    bool ChooseFile(const char* caption, const FileRequest& request, std::string* path) override;
    bool AskQuestion(const char* caption, const char* text) override;
    bool AskString(const char* caption, const char* prompt, const char* defaultText, std::string* answer) override;
    bool AskLogin(const char* caption, const char* defaultUser, const char* defaultPassword, std::string* user,
                  std::string* password) override;
    std::unique_ptr<ModelessDialog> ShowModeless(const DialogRequest& request) override;

private:
    DialogAnswer Ask(const DialogRequest& request);

    // Shared with the modeless dialogs, which may outlive the provider.
    std::shared_ptr<TerminalSession> m_session;
};

}  // namespace host
