#include "Files/IO/Files/FileDialog.h"

#include <string>
#include <vector>

#include "Files/Code/Value/RValue.h"
#include "host/dialogs/Dialogs.h"

char* File_OpenGameDialog()
{
    // "All files" means every name here, with a dot or without.
    const std::vector<host::FileFilter> filters = {{"All Files (*.*)", {"*"}}};
    std::string path;
    if (!host::OpenFile("", filters, &path))
        return nullptr;
    return String_Duplicate(path.c_str());
}
