// Dialogs asked on the terminal: the text and a prompt on one stream, the
// answer read as a line from another. Passwords are read without echo when
// the input is a terminal.
#pragma once

#include <cstdio>

#include "host/dialogs/Dialogs.h"

namespace host {

class TerminalDialogs : public DialogProvider {
public:
    TerminalDialogs(FILE* input, FILE* output) : m_input(input), m_output(output) { }

    void ShowMessage(const char* caption, const char* text) override;
    int ShowErrorDialog(const char* caption, const char* text, bool canIgnore) override;
    bool OpenFile(const char* caption, const std::vector<FileFilter>& filters, std::string* path) override;
    bool ChooseFile(const char* caption, const FileRequest& request, std::string* path) override;
    bool AskQuestion(const char* caption, const char* text) override;
    bool AskString(const char* caption, const char* prompt, const char* defaultText, std::string* answer) override;
    bool AskLogin(const char* caption, const char* defaultUser, const char* defaultPassword, std::string* user,
                  std::string* password) override;

private:
    // The next line without its line end; false at the end of the input.
    bool ReadLine(std::string* line);
    // The same with the terminal's echo off.
    bool ReadSecretLine(std::string* line);
    void Prompt(const char* text);

    FILE* m_input;
    FILE* m_output;
};

}  // namespace host
