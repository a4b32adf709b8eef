/*
 * Puts the dialogs behind one current provider. The free functions fetch it through
 * Dialogs_Provider, which creates it at first use, and pass the request on; ChooseFile also works
 * on the result. A provider that leaves out part of the interface gets defaults from here:
 * questions are declined, and a modeless request is answered through the modal form before it
 * returns.
 */
#include "host/dialogs/Dialogs.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <utility>

#include "host/dialogs/kdialog/KDialogs.h"
#include "host/dialogs/none/NoDialogs.h"
#include "host/dialogs/scripted/ScriptedDialogs.h"
#include "host/dialogs/terminal/TerminalDialogs.h"
#include "host/dialogs/zenity/ZenityDialogs.h"

namespace host {

// This default and the three after it answer as if the user had cancelled, and leave the outputs
// untouched.
bool DialogProvider::ChooseFile(const char*, const FileRequest&, std::string*)
{
    return false;
}

bool DialogProvider::AskQuestion(const char*, const char*)
{
    return false;
}

bool DialogProvider::AskString(const char*, const char*, const char*, std::string*)
{
    return false;
}

bool DialogProvider::AskLogin(const char*, const char*, const char*, std::string*, std::string*)
{
    return false;
}

namespace {

// A modeless dialog answered when it was shown.
class AnsweredDialog : public ModelessDialog {
public:
    explicit AnsweredDialog(DialogAnswer answer) : m_answer(std::move(answer)) { }
    // The answer is copied, not moved, so a second poll gives the same one.
    bool Poll(DialogAnswer* answer) override
    {
        *answer = m_answer;
        return true;
    }

private:
    DialogAnswer m_answer;
};

// The answer the provider's modal form of the request gives.
DialogAnswer AskModal(DialogProvider& provider, const DialogRequest& request)
{
    const char* caption = request.caption.c_str();
    DialogAnswer answer;
    switch (request.kind) {
    case DialogKind::Message:
        provider.ShowMessage(caption, request.text.c_str());
        // A message has nothing to decline, so having shown it counts as ok.
        answer.ok = true;
        break;
    case DialogKind::Question:
        answer.ok = provider.AskQuestion(caption, request.text.c_str());
        break;
    case DialogKind::Input:
        answer.ok = provider.AskString(caption, request.text.c_str(), request.defaultText.c_str(), &answer.text);
        break;
    case DialogKind::Login:
        // For a login the request's text is the default user and its defaultText the default
        // password.
        answer.ok = provider.AskLogin(caption, request.text.c_str(), request.defaultText.c_str(), &answer.text,
                                      &answer.password);
        break;
    }
    // A provider may have written part of an answer before it reported failure; clearing keeps
    // such leftovers, a password above all, from the caller.
    if (!answer.ok) {
        answer.text.clear();
        answer.password.clear();
    }
    return answer;
}

}  // namespace

std::unique_ptr<ModelessDialog> DialogProvider::ShowModeless(const DialogRequest& request)
{
    // Blocks until the modal dialog is answered. The calls are virtual, so the actual provider's
    // own dialogs are shown; one that can leave a dialog open has to override this.
    return std::make_unique<AnsweredDialog>(AskModal(*this, request));
}

std::unique_ptr<DialogProvider> Dialogs_CreateProvider()
{
    // The first match wins, so scripted answers take over even where a desktop dialog program is
    // available. An empty variable counts as not set.
    const char* answers = getenv("LX_DIALOG_ANSWERS");
    if (answers && *answers)
        return std::make_unique<ScriptedDialogs>(answers);
    if (ZenityDialogs_Available())
        return std::make_unique<ZenityDialogs>();
    if (KDialogs_Available())
        return std::make_unique<KDialogs>();
    // The terminal dialogs are given standard input, so it has to be a terminal; piped data is not
    // meant as answers.
    if (isatty(STDIN_FILENO))
        return std::make_unique<TerminalDialogs>(stdin, stderr);
    return std::make_unique<NoDialogs>();
}

namespace {

std::unique_ptr<DialogProvider>& CurrentProvider()
{
    // Handed out by reference, so that Dialogs_Provider can fill the slot and Dialogs_SetProvider
    // replace it.
    static std::unique_ptr<DialogProvider> provider;
    return provider;
}

// The name after the last "/" has a "." that is not its first character.
bool PathHasExtension(const std::string& path)
{
    const size_t slash = path.rfind('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = path.rfind('.');
    // In "/a.b/save" the dot lies before the name, and in ".config" it starts the name, so neither
    // has an extension. "save." has one, though it is empty.
    return dot != std::string::npos && dot > nameStart;
}

}  // namespace

DialogProvider& Dialogs_Provider()
{
    std::unique_ptr<DialogProvider>& provider = CurrentProvider();
    if (!provider)
        provider = Dialogs_CreateProvider();
    return *provider;
}

void Dialogs_SetProvider(std::unique_ptr<DialogProvider> provider)
{
    // Destroys the former provider, so references from Dialogs_Provider must not be kept across
    // this call. Null makes the next use create a new provider.
    CurrentProvider() = std::move(provider);
}

std::string Dialogs_AbsolutePath(const std::string& path)
{
    if (path.empty() || path[0] == '/')
        return path;
    std::error_code error;
    const std::filesystem::path directory = std::filesystem::current_path(error);
    // Without a current directory the path stays relative; there is no error to the caller.
    if (error)
        return path;
    // In the directory "/game", "saves/../a.sav" becomes "/game/a.sav". This works on the text
    // alone, so the file need not exist yet.
    return (directory / path).lexically_normal().string();
}

void ShowMessage(const char* caption, const char* text)
{
    Dialogs_Provider().ShowMessage(caption, text);
}

int ShowErrorDialog(const char* caption, const char* text, bool canIgnore)
{
    return Dialogs_Provider().ShowErrorDialog(caption, text, canIgnore);
}

bool OpenFile(const char* caption, const std::vector<FileFilter>& filters, std::string* path)
{
    // The path comes back as the provider gave it, without the steps that ChooseFile adds.
    return Dialogs_Provider().OpenFile(caption, filters, path);
}

bool ChooseFile(const char* caption, const FileRequest& request, std::string* path)
{
    // A local string takes the provider's answer, so the caller's path changes only on success. An
    // empty name counts as cancelled.
    std::string chosen;
    if (!Dialogs_Provider().ChooseFile(caption, request, &chosen) || chosen.empty())
        return false;
    chosen = Dialogs_AbsolutePath(chosen);
    // The default extension is given without its dot: "/game/slot" with "sav" is saved as
    // "/game/slot.sav", while "/game/slot.bak" stays. A file to open keeps its name, as it has to
    // match one that exists.
    if (request.save && !request.defaultExtension.empty() && !PathHasExtension(chosen))
        chosen += "." + request.defaultExtension;
    *path = std::move(chosen);
    return true;
}

bool AskQuestion(const char* caption, const char* text)
{
    return Dialogs_Provider().AskQuestion(caption, text);
}

bool AskString(const char* caption, const char* prompt, const char* defaultText, std::string* answer)
{
    return Dialogs_Provider().AskString(caption, prompt, defaultText, answer);
}

bool AskLogin(const char* caption, const char* defaultUser, const char* defaultPassword, std::string* user,
              std::string* password)
{
    return Dialogs_Provider().AskLogin(caption, defaultUser, defaultPassword, user, password);
}

std::unique_ptr<ModelessDialog> ShowModeless(const DialogRequest& request)
{
    // The dialog may come back already answered, so the caller has to poll it for the answer in
    // either case.
    return Dialogs_Provider().ShowModeless(request);
}

}  // namespace host
