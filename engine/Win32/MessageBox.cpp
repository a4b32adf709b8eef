#include "Win32/MessageBox.h"

#include "Win32/RunnerHooks.h"
#include "host/dialogs/Dialogs.h"

namespace {

constexpr int kMessageBoxOk = 1;

}  // namespace

int Win32_MessageBox(const char* text)
{
    host::ShowMessage(Window_GetCaption(), text);
    return kMessageBoxOk;
}
