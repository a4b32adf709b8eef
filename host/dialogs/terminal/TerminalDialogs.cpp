/*
 * Asks dialogs as text prompts and reads the answers as typed lines. One TerminalSession holds the
 * input, the output and the bytes read ahead, and is shared by the modal and modeless dialogs, so
 * a line goes to whichever dialog asks for it first. TerminalAsk is a small state machine: Show
 * prints the question, Run feeds it lines through Take, and Finish fixes the answer. Error and
 * file dialogs read their lines straight from the session. Modal calls open a TerminalModalScope
 * first, so that a waiting modeless dialog gives way and is shown again.
 */
#include "host/dialogs/terminal/TerminalDialogs.h"

#include <poll.h>
#include <strings.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

#include "host/dialogs/DialogText.h"

namespace host {

class TerminalAsk;

// The terminal the dialogs share: the lines typed on its input, read from the
// descriptor as they come, and the modeless dialog waiting for one.
struct TerminalSession {
    TerminalSession(int inputFd, FILE* outputFile) : input(inputFd), output(outputFile) { }

    // The next line without its line end. Without wait, false when no whole
    // line has been typed yet; at the end of the input, false once the last
    // line has been taken.
    bool NextLine(std::string* line, bool wait);
    bool Readable() const;
    // The game's text, with its control characters escaped.
    void Show(const std::string& text) { fputs(DialogText_ForTerminal(text.c_str()).c_str(), output); }
    void Prompt(const char* text)
    {
        fputs(text, output);
        fflush(output);
    }

    // Read with read() and not through stdio, whose buffer could hold lines that poll() does not
    // see.
    int input;
    FILE* output;
    // Bytes read but not yet taken: possibly several lines, or the start of one. What is left over
    // serves the next dialog.
    std::string typed;
    // Set at the end of the input or on a read error; typed may still hold lines then.
    bool ended = false;
    // Not owned. The modeless dialog sets it when it is made and clears it when it finishes or is
    // destroyed.
    TerminalAsk* waiting = nullptr;
};

bool TerminalSession::Readable() const
{
    // The zero timeout makes this a check that does not block. A hang-up or an error counts as
    // readable too, so that the read which follows can find the end.
    pollfd ready{input, POLLIN, 0};
    return poll(&ready, 1, 0) > 0;
}

bool TerminalSession::NextLine(std::string* line, bool wait)
{
    // Buffered lines go out before more is read. With "yes\nno" typed and the input ended, the
    // calls give "yes", then "no", then false.
    for (;;) {
        size_t end = typed.find('\n');
        if (end == std::string::npos && ended && !typed.empty())
            end = typed.size();
        if (end != std::string::npos) {
            *line = typed.substr(0, end);
            // For a last line without a line end, end + 1 is past the size; erase stops at the end
            // of the string.
            typed.erase(0, end + 1);
            if (!line->empty() && line->back() == '\r')
                line->pop_back();
            return true;
        }
        // With wait the check is skipped, and the read below blocks until something is typed.
        if (ended || (!wait && !Readable()))
            return false;
        char chunk[4096];
        const ssize_t n = read(input, chunk, sizeof(chunk));
        if (n > 0)
            typed.append(chunk, size_t(n));
        else if (n == 0 || (errno != EINTR && errno != EAGAIN))
            ended = true;
    }
}

namespace {

bool TypedEither(const std::string& line, const char* shortForm, const char* longForm)
{
    return strcasecmp(line.c_str(), shortForm) == 0 || strcasecmp(line.c_str(), longForm) == 0;
}

}  // namespace

// One message, question, input or login dialog on the terminal.
class TerminalAsk : public ModelessDialog {
public:
    TerminalAsk(std::shared_ptr<TerminalSession> session, DialogRequest request, bool modeless)
        : m_session(std::move(session)), m_request(std::move(request)), m_modeless(modeless)
    {
        // Takes the slot before the question is shown; a later modeless dialog takes it over.
        if (m_modeless)
            m_session->waiting = this;
        Show();
    }
    ~TerminalAsk() override
    {
        // A dialog dropped halfway through a password must not leave the terminal without echo.
        Echo(true);
        // The slot may belong to a later modeless dialog by now, which must keep it.
        if (m_session->waiting == this)
            m_session->waiting = nullptr;
    }
    TerminalAsk(const TerminalAsk&) = delete;
    TerminalAsk& operator=(const TerminalAsk&) = delete;

    bool Poll(DialogAnswer* answer) override { return Run(answer, false); }
    DialogAnswer Wait()
    {
        DialogAnswer answer;
        Run(&answer, true);
        return answer;
    }

    // A modal dialog takes the terminal for a while: echo comes back on.
    void Pause() { Echo(true); }
    // Then the question is shown again.
    void Resume() { Show(); }

private:
    bool Run(DialogAnswer* answer, bool wait)
    {
        std::string line;
        // Loops because a login needs two lines and an unclear reply to a question needs another.
        // It stops as soon as the dialog is done, leaving further lines for the next one; a later
        // Poll returns the same answer again.
        while (!m_done && m_session->NextLine(&line, wait))
            Take(line);
        // Nobody is left to type: the cancel answer (a message is read all the same).
        if (!m_done && m_session->ended)
            Finish(m_request.kind == DialogKind::Message);
        if (!m_done)
            return false;
        *answer = m_answer;
        return true;
    }

    void Show()
    {
        fputs("\n== ", m_session->output);
        m_session->Show(m_request.caption);
        fputs(" ==\n", m_session->output);
        if (m_request.kind != DialogKind::Login) {
            m_session->Show(m_request.text);
            fputc('\n', m_session->output);
        }
        if (m_request.kind == DialogKind::Input) {
            if (m_request.defaultText.empty()) {
                fputs("(a single \".\" cancels)\n", m_session->output);
            } else {
                fputs("(Enter keeps \"", m_session->output);
                m_session->Show(m_request.defaultText);
                fputs("\"; a single \".\" cancels)\n", m_session->output);
            }
        }
        // Left out at the password step, where the user name has already been taken.
        if (m_request.kind == DialogKind::Login && !m_password && !m_request.text.empty()) {
            fputs("(Enter keeps \"", m_session->output);
            m_session->Show(m_request.text);
            fputs("\")\n", m_session->output);
        }
        Prompt();
    }

    void Prompt()
    {
        switch (m_request.kind) {
        case DialogKind::Message:
            m_session->Prompt("[Press Enter] ");
            return;
        case DialogKind::Question:
            m_session->Prompt("[Y]es or [N]o? ");
            return;
        case DialogKind::Input:
            m_session->Prompt("> ");
            return;
        case DialogKind::Login:
            // Echo goes off after the prompt is out. When a paused login resumes at the password
            // step, this is also what turns it off again.
            m_session->Prompt(m_password ? "Password: " : "Username: ");
            if (m_password)
                Echo(false);
            return;
        }
    }

    void Take(const std::string& line)
    {
        switch (m_request.kind) {
        case DialogKind::Message:
            Finish(true);
            return;
        case DialogKind::Question:
            if (TypedEither(line, "y", "yes") || TypedEither(line, "n", "no"))
                Finish(TypedEither(line, "y", "yes"));
            else
                Prompt();
            return;
        case DialogKind::Input:
            if (line == ".")
                return Finish(false);
            // An empty line takes the default, so an empty text comes back only when the default
            // is empty.
            m_answer.text = line.empty() ? m_request.defaultText : line;
            return Finish(true);
        case DialogKind::Login:
            // First line the user name, second the password. An empty user name takes the default;
            // an empty password is taken as typed.
            if (m_password) {
                m_answer.password = line;
                return Finish(true);
            }
            m_answer.text = line.empty() ? m_request.text : line;
            m_password = true;
            Prompt();
            return;
        }
    }

    void Finish(bool ok)
    {
        Echo(true);
        m_done = true;
        m_answer.ok = ok;
        // A cancelled login also drops the user name it had already taken.
        if (!ok)
            m_answer = DialogAnswer{};
        if (m_modeless && m_session->waiting == this)
            m_session->waiting = nullptr;
    }

    // Turns the echo of a terminal input off, or back on with a line end
    // for the line typed unseen.
    void Echo(bool on)
    {
        // m_quiet tells whether m_saved holds settings to put back, so turning echo on twice, or
        // without having turned it off, does nothing.
        if (on && m_quiet) {
            tcsetattr(m_session->input, TCSAFLUSH, &m_saved);
            fputc('\n', m_session->output);
            fflush(m_session->output);
            m_quiet = false;
            return;
        }
        // When the input is no terminal or its settings cannot be read, nothing changes and the
        // password is read as a plain line.
        if (on || m_quiet || !isatty(m_session->input) || tcgetattr(m_session->input, &m_saved) != 0)
            return;
        termios quiet = m_saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        // TCSAFLUSH also discards what the terminal has received but nobody has read, so keys
        // pressed before the password prompt are not taken for the password. Lines already in
        // typed stay.
        tcsetattr(m_session->input, TCSAFLUSH, &quiet);
        m_quiet = true;
    }

    std::shared_ptr<TerminalSession> m_session;
    DialogRequest m_request;
    bool m_modeless;
    bool m_password = false;
    bool m_done = false;
    bool m_quiet = false;
    termios m_saved{};
    DialogAnswer m_answer;
};

namespace {

// A modal dialog asked while a modeless one waits: the modeless one gives
// the terminal up, and shows its question again afterwards.
class TerminalModalScope {
public:
    // Remembers the dialog waiting at this moment; with none waiting, both ends of the scope do
    // nothing.
    explicit TerminalModalScope(TerminalSession& session) : m_waiting(session.waiting)
    {
        if (m_waiting)
            m_waiting->Pause();
    }
    ~TerminalModalScope()
    {
        if (m_waiting)
            m_waiting->Resume();
    }
    TerminalModalScope(const TerminalModalScope&) = delete;
    TerminalModalScope& operator=(const TerminalModalScope&) = delete;

private:
    TerminalAsk* m_waiting;
};

}  // namespace

// Only the descriptor behind the input stream is kept; anything stdio has already buffered from it
// is not seen here.
TerminalDialogs::TerminalDialogs(FILE* input, FILE* output)
    : m_session(std::make_shared<TerminalSession>(fileno(input), output))
{ }

TerminalDialogs::~TerminalDialogs() = default;

DialogAnswer TerminalDialogs::Ask(const DialogRequest& request)
{
    TerminalModalScope modal(*m_session);
    // The temporary dialog is destroyed before modal, so its echo is restored before the waiting
    // dialog shows its question again.
    return TerminalAsk(m_session, request, false).Wait();
}

std::unique_ptr<ModelessDialog> TerminalDialogs::ShowModeless(const DialogRequest& request)
{
    return std::make_unique<TerminalAsk>(m_session, request, true);
}

void TerminalDialogs::ShowMessage(const char* caption, const char* text)
{
    Ask({DialogKind::Message, caption, text, {}});
}

bool TerminalDialogs::AskQuestion(const char* caption, const char* text)
{
    return Ask({DialogKind::Question, caption, text, {}}).ok;
}

bool TerminalDialogs::AskString(const char* caption, const char* prompt, const char* defaultText, std::string* answer)
{
    DialogAnswer typed = Ask({DialogKind::Input, caption, prompt, defaultText});
    // On cancel the caller's string is left untouched.
    if (typed.ok)
        *answer = std::move(typed.text);
    return typed.ok;
}

bool TerminalDialogs::AskLogin(const char* caption, const char* defaultUser, const char* defaultPassword,
                               std::string* user, std::string* password)
{
    // For a login the request's text carries the default user name, which is what Show offers and
    // Take falls back on.
    DialogAnswer typed = Ask({DialogKind::Login, caption, defaultUser, defaultPassword});
    if (!typed.ok)
        return false;
    *user = std::move(typed.text);
    *password = std::move(typed.password);
    return true;
}

int TerminalDialogs::ShowErrorDialog(const char* caption, const char* text, bool canIgnore)
{
    TerminalModalScope modal(*m_session);
    TerminalSession& terminal = *m_session;
    fputs("\n== ", terminal.output);
    terminal.Show(caption);
    fputs(" ==\n", terminal.output);
    terminal.Show(text);
    fputc('\n', terminal.output);
    std::string line;
    // Asks until a reply fits: "i" without canIgnore only brings the prompt back. The end of the
    // input aborts, as otherwise the loop would never end.
    for (;;) {
        terminal.Prompt(canIgnore ? "[A]bort or [I]gnore? " : "[A]bort? ");
        if (!terminal.NextLine(&line, true))
            return kErrorDialogAbort;
        if (TypedEither(line, "a", "abort"))
            return kErrorDialogAbort;
        if (canIgnore && TypedEither(line, "i", "ignore"))
            return kErrorDialogIgnore;
    }
}

bool TerminalDialogs::OpenFile(const char* caption, const std::vector<FileFilter>& filters, std::string* path)
{
    FileRequest request;
    request.filters = filters;
    if (!ChooseFile(caption, request, path))
        return false;
    *path = Dialogs_AbsolutePath(*path);
    return true;
}

bool TerminalDialogs::ChooseFile(const char* caption, const FileRequest& request, std::string* path)
{
    TerminalModalScope modal(*m_session);
    TerminalSession& terminal = *m_session;
    fputs("\n== ", terminal.output);
    terminal.Show(request.title.empty() ? caption : request.title);
    fputs(" ==\n", terminal.output);
    terminal.Prompt(request.save ? "File to save (empty to cancel): " : "File to open (empty to cancel): ");
    // An empty line and the end of the input both cancel. The path is returned as typed; OpenFile
    // makes it absolute.
    return terminal.NextLine(path, true) && !path->empty();
}

}  // namespace host
