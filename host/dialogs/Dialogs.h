// Dialogs of the runner: message boxes, the error dialog, questions, text
// and login input, and file choosers.
//
// A provider answers them. The first that the environment allows is used
// for the whole run:
//   1. a scripted answer list, when LX_DIALOG_ANSWERS names a file;
//   2. zenity, then kdialog, when one is installed and DISPLAY or
//      WAYLAND_DISPLAY is set (run without a shell, arguments as a vector);
//   3. the terminal, when standard input is one (passwords without echo);
//   4. none: every dialog is cancelled at once.
//
// The scripted answer list is a text file with one answer per line ("\n" or
// "\r\n" line ends), taken in the order the dialogs appear:
//   message box    takes no line: it is answered OK and its text logged
//   error dialog   "abort" or "ignore" (any case)
//   question       "yes" or "no" (any case)
//   text, number   the text typed
//   login          the user name, ":" and the password (split at the first
//                  ":"); the password is never logged
//   file           the path; a relative path is made absolute against the
//                  working directory, as a real dialog gives full paths
// An empty line cancels the dialog. A line is taken as written, spaces
// included. When the list runs out a warning goes to standard error once and
// every later dialog is cancelled; a line that does not answer its dialog is
// reported and cancels it.
//
// Cancel answers: a message box is closed; the error dialog answers Abort,
// since nobody is there to decide that the game may go on after an error; a
// question answers No; input and file dialogs give nothing.
//
// Modeless dialogs (message, question, input and login) are shown while the
// game goes on and polled for their answer: a desktop program runs beside
// the game, the terminal's lines are taken as they are typed, and the
// scripted list and "none" answer at once.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace host {

constexpr int kErrorDialogIgnore = 0;
constexpr int kErrorDialogAbort = 1;

// A group of files a file dialog offers: "Images (*.png)" with its patterns.
struct FileFilter {
    std::string description;
    std::vector<std::string> patterns;
};

// What a file chooser shows; every text may be empty.
struct FileRequest {
    bool save = false;
    std::string title;
    std::vector<FileFilter> filters;
    // The name shown at first, and the folder the chooser starts in.
    std::string defaultName;
    std::string directory;
    // Appended (after a ".") to a saved name that has no extension.
    std::string defaultExtension;
};

// What a modeless dialog asks.
enum class DialogKind { Input, Question, Message, Login };

struct DialogRequest {
    DialogKind kind = DialogKind::Message;
    std::string caption;
    // The message, the question or the input box's prompt; the login's
    // default user name.
    std::string text;
    // The input box's default text; the login's default password.
    std::string defaultText;
};

// The player's answer: ok for OK or Yes (a message is always OK), the typed
// text or the user name, and the password.
struct DialogAnswer {
    bool ok = false;
    std::string text;
    std::string password;
};

// A dialog on screen while the game goes on. Destroying it takes a dialog
// that is still open off the screen.
class ModelessDialog {
public:
    virtual ~ModelessDialog() = default;
    // Never waits: true once the dialog has been answered, with the answer.
    virtual bool Poll(DialogAnswer* answer) = 0;
};

class DialogProvider {
public:
    virtual ~DialogProvider() = default;
    // A modal message with an OK button.
    virtual void ShowMessage(const char* caption, const char* text) = 0;
    // The error dialog: kErrorDialogAbort or kErrorDialogIgnore (the latter
    // only when canIgnore).
    virtual int ShowErrorDialog(const char* caption, const char* text, bool canIgnore) = 0;
    // Asks for an existing file; false when the user cancels.
    virtual bool OpenFile(const char* caption, const std::vector<FileFilter>& filters, std::string* path) = 0;
    // A provider that cannot ask the following cancels them.
    // A file to open or to save as; false when cancelled.
    virtual bool ChooseFile(const char* caption, const FileRequest& request, std::string* path);
    // Yes (true) or No.
    virtual bool AskQuestion(const char* caption, const char* text);
    // A line of text, starting from the default; false when cancelled.
    virtual bool AskString(const char* caption, const char* prompt, const char* defaultText, std::string* answer);
    // A user name and a password; false when cancelled.
    virtual bool AskLogin(const char* caption, const char* defaultUser, const char* defaultPassword, std::string* user,
                          std::string* password);
    // Shows the dialog and returns at once. By default the modal form is
    // asked, so the dialog has been answered when this returns.
    virtual std::unique_ptr<ModelessDialog> ShowModeless(const DialogRequest& request);
};

// The provider that the environment allows now (see above).
std::unique_ptr<DialogProvider> Dialogs_CreateProvider();
// The provider chosen at the first dialog of the run, or the one set last.
DialogProvider& Dialogs_Provider();
// Makes a provider answer every later dialog (an option naming an answer
// list, or a test's fake).
void Dialogs_SetProvider(std::unique_ptr<DialogProvider> provider);

void ShowMessage(const char* caption, const char* text);
int ShowErrorDialog(const char* caption, const char* text, bool canIgnore);
bool OpenFile(const char* caption, const std::vector<FileFilter>& filters, std::string* path);
// The chosen path, absolute, with the default extension added to a saved
// name without one.
bool ChooseFile(const char* caption, const FileRequest& request, std::string* path);
bool AskQuestion(const char* caption, const char* text);
bool AskString(const char* caption, const char* prompt, const char* defaultText, std::string* answer);
bool AskLogin(const char* caption, const char* defaultUser, const char* defaultPassword, std::string* user,
              std::string* password);
std::unique_ptr<ModelessDialog> ShowModeless(const DialogRequest& request);

// A relative path made absolute against the working directory.
std::string Dialogs_AbsolutePath(const std::string& path);

}  // namespace host
