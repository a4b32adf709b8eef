// Dialogs asked on the terminal: the text and a prompt on one stream, the
// answer read as a line from another.
#pragma once

#include <cstdio>

#include "host/dialogs/Dialogs.h"

namespace host {

class TerminalDialogs : public DialogProvider {
public:
    TerminalDialogs(FILE* input, FILE* output) : m_input(input), m_output(output) {}

    void ShowMessage(const char* caption, const char* text) override;
    int ShowErrorDialog(const char* caption, const char* text, bool canIgnore) override;
    bool OpenFile(const char* caption, const std::vector<FileFilter>& filters, std::string* path) override;

private:
    // The next line without its line end; false at the end of the input.
    bool ReadLine(char* line, int size);

    FILE* m_input;
    FILE* m_output;
};

}  // namespace host
