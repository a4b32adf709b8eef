#include "host/dialogs/Dialogs.h"

#include <unistd.h>

#include <cstdlib>
#include <utility>

#include "host/dialogs/none/NoDialogs.h"
#include "host/dialogs/scripted/ScriptedDialogs.h"
#include "host/dialogs/terminal/TerminalDialogs.h"
#include "host/dialogs/zenity/ZenityDialogs.h"

namespace host {

std::unique_ptr<DialogProvider> Dialogs_CreateProvider()
{
    const char* answers = getenv("LX_DIALOG_ANSWERS");
    if (answers && *answers)
        return std::make_unique<ScriptedDialogs>(answers);
    if (ZenityDialogs_Available())
        return std::make_unique<ZenityDialogs>();
    if (isatty(STDIN_FILENO))
        return std::make_unique<TerminalDialogs>(stdin, stderr);
    return std::make_unique<NoDialogs>();
}

namespace {

std::unique_ptr<DialogProvider>& CurrentProvider()
{
    static std::unique_ptr<DialogProvider> provider;
    return provider;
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
    CurrentProvider() = std::move(provider);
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
    return Dialogs_Provider().OpenFile(caption, filters, path);
}

}  // namespace host
