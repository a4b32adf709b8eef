// Dialogs of the runner: message boxes and the error dialog.
//
// A provider answers them. The first that the environment allows is used
// for the whole run:
//   1. a scripted answer list, when LX_DIALOG_ANSWERS names a file;
//   2. zenity, when it is installed and DISPLAY or WAYLAND_DISPLAY is set;
//   3. the terminal, when standard input is one;
//   4. none: every dialog takes its default answer at once.
//
// The scripted answer list is a text file with one answer per line ("\n" or
// "\r\n" line ends). Each dialog that opens takes the next line, whatever its
// kind, so the file lists the answers in the order the dialogs appear:
//   message box    any line (write "ok"); the line is used up, and the
//                  message is written to standard error
//   error dialog   "abort" or "ignore" (any case)
//   open file      the path of the file; an empty line or "cancel" cancels
// A line is taken as written, spaces included. When the list has run out, or
// a line is not an answer the dialog knows, the dialog takes its default
// answer and a note goes to standard error.
//
// Default answers: a message box is closed; the error dialog answers Abort,
// since nobody is there to decide that the game may go on after an error; a
// file dialog is cancelled.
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

}  // namespace host
