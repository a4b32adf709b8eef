/*
 * Turns one dialog request into a sequence of program runs and gathers their printed lines into
 * one answer. A ProgramDialog starts its first run when constructed, and each run that ends with
 * OK starts the next, until the last one, a Cancel or a failure finishes the dialog. Modal calls
 * block in Wait and modeless ones are polled, but both hand each exit code to Ended, so they reach
 * their answers the same way.
 */
#include "host/dialogs/ProgramDialogs.h"

#include <cstdio>
#include <utility>

#include "host/dialogs/DialogText.h"

namespace host {

namespace {

constexpr int kProgramExitOk = 0;
constexpr int kProgramExitCancel = 1;

}  // namespace

ProgramDialog::ProgramDialog(const char* program, const DialogRequest& request, ProgramRuns runs)
    : m_program(program),
      m_kind(request.kind),
      m_caption(request.caption),
      m_text(request.text),
      m_runs(std::move(runs))
{
    // A failed start finishes the dialog here already, so the first Poll or Wait answers without
    // touching the null m_running.
    StartNext();
}

void ProgramDialog::StartNext()
{
    // Each run is used once, so its arguments are moved out; the list must hold at least one run.
    m_running = RunningProgram::Start(m_program, std::move(m_runs[m_next++]));
    if (!m_running)
        NotShown("it did not start");
}

bool ProgramDialog::Poll(DialogAnswer* answer)
{
    int exitCode = 0;
    // Ended may start the next run, which is then polled at once; m_done is tested first because a
    // finished dialog has no m_running.
    while (!m_done && m_running->Poll(&exitCode))
        Ended(exitCode);
    if (!m_done)
        return false;
    *answer = m_answer;
    return true;
}

DialogAnswer ProgramDialog::Wait()
{
    while (!m_done)
        Ended(m_running->Wait());
    return m_answer;
}

void ProgramDialog::Ended(int exitCode)
{
    if (exitCode == kProgramExitCancel) {
        Finish(false);
        return;
    }
    if (exitCode != kProgramExitOk) {
        NotShown(exitCode < 0 ? "it did not exit normally" : "it exited with an error");
        return;
    }
    // The output is copied before the reset destroys the program that owns it. A login whose runs
    // print "ann" and then "xyz" leaves those two lines in m_lines.
    m_lines.push_back(Program_Line(m_running->Output()));
    m_running.reset();
    if (m_next < m_runs.size())
        StartNext();
    else
        Finish(true);
}

void ProgramDialog::Finish(bool ok)
{
    m_running.reset();
    m_done = true;
    m_answer = DialogAnswer{};
    // A message counts as OK even when its run was cancelled or never started.
    m_answer.ok = ok || m_kind == DialogKind::Message;
    // A login cancelled at its second run drops the user name already collected.
    if (!ok)
        return;
    if ((m_kind == DialogKind::Input || m_kind == DialogKind::Login) && !m_lines.empty())
        m_answer.text = m_lines[0];
    if (m_kind == DialogKind::Login && m_lines.size() > 1)
        m_answer.password = m_lines[1];
}

void ProgramDialog::NotShown(const char* reason)
{
    fprintf(stderr, "%s: the dialog \"%s\" could not be shown: %s; it is cancelled\n", m_program,
            DialogText_ForTerminal(m_caption.c_str()).c_str(), reason);
    // Nobody read the message: it goes to the log, as with no dialogs at all.
    if (m_kind == DialogKind::Message)
        DialogText_Log(m_caption.c_str(), m_text.c_str());
    Finish(false);
}

namespace {

// The request with its texts as the program takes them.
DialogRequest WellFormed(const DialogRequest& request)
{
    return {request.kind, DialogText_WellFormed(request.caption), DialogText_WellFormed(request.text),
            DialogText_WellFormed(request.defaultText)};
}

}  // namespace

std::unique_ptr<ModelessDialog> ProgramDialogs::ShowModeless(const DialogRequest& request)
{
    const DialogRequest shown = WellFormed(request);
    return std::make_unique<ProgramDialog>(m_program, shown, Runs(shown));
}

DialogAnswer ProgramDialogs::Ask(const DialogRequest& request)
{
    const DialogRequest shown = WellFormed(request);
    return ProgramDialog(m_program, shown, Runs(shown)).Wait();
}

void ProgramDialogs::ShowMessage(const char* caption, const char* text)
{
    Ask({DialogKind::Message, caption, text, {}});
}

bool ProgramDialogs::AskQuestion(const char* caption, const char* text)
{
    return Ask({DialogKind::Question, caption, text, {}}).ok;
}

bool ProgramDialogs::AskString(const char* caption, const char* prompt, const char* defaultText, std::string* answer)
{
    DialogAnswer typed = Ask({DialogKind::Input, caption, prompt, defaultText});
    // On a cancel the caller's string stays as it was.
    if (typed.ok)
        *answer = std::move(typed.text);
    return typed.ok;
}

bool ProgramDialogs::AskLogin(const char* caption, const char* defaultUser, const char* defaultPassword,
                              std::string* user, std::string* password)
{
    DialogAnswer typed = Ask({DialogKind::Login, caption, defaultUser, defaultPassword});
    if (!typed.ok)
        return false;
    *user = std::move(typed.text);
    *password = std::move(typed.password);
    return true;
}

}  // namespace host
