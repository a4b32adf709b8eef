// The message, question, input and login dialogs of a desktop dialog
// program, modal and modeless alike: each is one run of the program, or a
// few one after another (a login asks for the user name, then the password).
// A run that exits with 0 is OK (or Yes) and prints the answer's line; 1 is
// Cancel (or No). A run that cannot start or ends otherwise has shown no
// dialog: that is said on standard error, with the text of a message, and
// the dialog is cancelled.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/dialogs/Dialogs.h"
#include "host/dialogs/Program.h"

namespace host {

using ProgramRuns = std::vector<std::vector<std::string>>;

class ProgramDialog : public ModelessDialog {
public:
    // Starts the first run.
    ProgramDialog(const char* program, const DialogRequest& request, ProgramRuns runs);
    bool Poll(DialogAnswer* answer) override;
    // Waits for the answer.
    DialogAnswer Wait();

private:
    void StartNext();
    // Takes the end of the running run.
    void Ended(int exitCode);
    void Finish(bool ok);
    void NotShown(const char* reason);

    const char* m_program;
    DialogKind m_kind;
    std::string m_caption;
    std::string m_text;
    ProgramRuns m_runs;
    size_t m_next = 0;
    std::unique_ptr<RunningProgram> m_running;
    std::vector<std::string> m_lines;
    bool m_done = false;
    DialogAnswer m_answer;
};

class ProgramDialogs : public DialogProvider {
public:
    explicit ProgramDialogs(const char* program) : m_program(program) { }

    void ShowMessage(const char* caption, const char* text) override;
    bool AskQuestion(const char* caption, const char* text) override;
    bool AskString(const char* caption, const char* prompt, const char* defaultText, std::string* answer) override;
    bool AskLogin(const char* caption, const char* defaultUser, const char* defaultPassword, std::string* user,
                  std::string* password) override;
    std::unique_ptr<ModelessDialog> ShowModeless(const DialogRequest& request) override;

protected:
    // The program's runs that show the request.
    virtual ProgramRuns Runs(const DialogRequest& request) const = 0;

    const char* const m_program;

private:
    DialogAnswer Ask(const DialogRequest& request);
};

}  // namespace host
