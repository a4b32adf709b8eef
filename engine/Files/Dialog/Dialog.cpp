/*
 * Runs the modal dialogs and parses the texts that go into and come out of them. Every dialog
 * calls GR_D3D_PrepareForDialog before it opens, then hands over to the host layer or the message
 * box. Both file choosers go through ChooseFile, which fills one request and keeps the working
 * folder. The filter and number parsers use no dialog state and can be called on their own, as the
 * asynchronous dialogs do with Dialog_ReadNumber.
 */
#include "Files/Dialog/Dialog.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>

#include "Files/Graphics_API/WinMetro/Graphics_DisplayM.h"
#include "Platform/Console.h"
#include "Window/MessageBox.h"
#include "Window/WindowCaption.h"
#include "host/fs/WorkingFolder.h"

namespace {

// The longest default name the file-name field takes.
constexpr size_t kMaxDefaultName = 259;
// A default text longer than this is cut.
constexpr size_t kMaxDefaultText = 8193;

// Used while the window has no caption. Dialog_Caption hands out a pointer into this string, so
// setting a new default can invalidate a pointer still held.
std::string g_DefaultCaption;

// Null becomes an empty string, since building a std::string from null is undefined.
std::string Text(const char* text)
{
    return text ? text : "";
}

// A plain range test also works for the negative chars of UTF-8 text, which isdigit does not
// accept.
bool Dialog_IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

const char* Dialog_SkipDigits(const char* p)
{
    while (Dialog_IsDigit(*p))
        ++p;
    return p;
}

// The end of the decimal number at p (sign, digits, point, exponent); p itself when there is none.
const char* Dialog_DecimalNumberEnd(const char* p)
{
    const char* start = p;
    if (*p == '+' || *p == '-')
        ++p;
    const char* integer = Dialog_SkipDigits(p);
    const bool hasInteger = integer != p;
    p = integer;
    if (*p == '.') {
        // A point counts when a digit stands on either side: "5." and ".5" are numbers, "." alone
        // is not.
        const char* fraction = Dialog_SkipDigits(p + 1);
        if (hasInteger || fraction != p + 1)
            p = fraction;
    }
    // No digit was found, so a lone sign is not consumed either: "-" and "+." return the start.
    if (!hasInteger && p == integer)
        return start;
    if (*p == 'e' || *p == 'E') {
        const char* exponent = p + 1;
        if (*exponent == '+' || *exponent == '-')
            ++exponent;
        // The exponent is taken only when it has digits: "2e+5" is read whole, while "2e" ends
        // after the 2.
        if (Dialog_IsDigit(*exponent))
            p = Dialog_SkipDigits(exponent);
    }
    return p;
}

// Keeps the process's working directory across a dialog, wherever the user browsed.
class WorkingDirectoryScope {
public:
    WorkingDirectoryScope() : m_saved(host::WorkingFolder_Get()) { }
    ~WorkingDirectoryScope()
    {
        // An empty string means no folder was read at the start, so there is nothing to go back
        // to.
        if (!m_saved.empty())
            host::WorkingFolder_Set(m_saved.c_str());
    }
    // A copy would restore the folder a second time, so copying is ruled out.
    WorkingDirectoryScope(const WorkingDirectoryScope&) = delete;
    WorkingDirectoryScope& operator=(const WorkingDirectoryScope&) = delete;

private:
    std::string m_saved;
};

// Empty pieces are dropped: "*.png;;*.jpg" gives two patterns, and an empty text gives none.
std::vector<std::string> SplitPatterns(const std::string& patterns)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t end = patterns.find(';', start);
        const std::string part = patterns.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!part.empty())
            parts.push_back(part);
        if (end == std::string::npos)
            return parts;
        start = end + 1;
    }
}

bool ChooseFile(bool save, const char* filter, const char* defaultName, const char* directory, const char* title,
                std::string* path)
{
    GR_D3D_PrepareForDialog();
    host::FileRequest request;
    request.save = save;
    request.title = Text(title);
    request.filters = Dialog_ParseFilter(filter);
    request.defaultName = Text(defaultName).substr(0, kMaxDefaultName);
    request.directory = Text(directory);
    if (save)
        request.defaultExtension = Dialog_DefaultExtension(filter);
    // Must be a named local: it is destroyed, and the folder restored, only after the chooser has
    // returned.
    WorkingDirectoryScope keepDirectory;
    return host::ChooseFile(Dialog_Caption(), request, path);
}

}  // namespace

const char* Dialog_Caption()
{
    const char* window = Window_GetCaption();
    return window && *window ? window : g_DefaultCaption.c_str();
}

void Dialog_SetDefaultCaption(const char* text)
{
    g_DefaultCaption = Text(text);
}

std::vector<host::FileFilter> Dialog_ParseFilter(const char* filter)
{
    std::vector<std::string> fields;
    const std::string text = Text(filter);
    size_t start = 0;
    // The test is <= so that a trailing bar still yields its empty last field: "a|" gives "a" and
    // "". An empty text gives no fields at all.
    while (start <= text.size() && !text.empty()) {
        size_t end = text.find('|', start);
        if (end == std::string::npos)
            end = text.size();
        fields.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    std::vector<host::FileFilter> filters;
    // Fields are taken in pairs: "Images|*.png;*.jpg|All" makes one filter with two patterns, and
    // "All" is dropped.
    for (size_t i = 0; i + 1 < fields.size(); i += 2)
        filters.push_back({fields[i], SplitPatterns(fields[i + 1])});
    return filters;
}

std::string Dialog_DefaultExtension(const char* filter)
{
    const std::string text = Text(filter);
    const size_t bar = text.find('|');
    if (bar == std::string::npos)
        return {};
    // The search is not limited to the first group: "Any|*|Text|*.txt" gives "txt", while
    // "Save|*.sav|All|*.*" gives "sav".
    const size_t dot = text.find('.', bar + 1);
    if (dot == std::string::npos)
        return {};
    const size_t end = text.find_first_of("|;", dot + 1);
    std::string extension = text.substr(dot + 1, end == std::string::npos ? std::string::npos : end - dot - 1);
    if (extension.find_first_of("*?") != std::string::npos)
        return {};
    return extension;
}

bool Dialog_GetOpenFileName(const char* filter, const char* defaultName, const char* directory, const char* title,
                            std::string* path)
{
    return ChooseFile(false, filter, defaultName, directory, title, path);
}

bool Dialog_GetSaveFileName(const char* filter, const char* defaultName, const char* directory, const char* title,
                            std::string* path)
{
    return ChooseFile(true, filter, defaultName, directory, title, path);
}

void Dialog_Message(const char* text)
{
    GR_D3D_PrepareForDialog();
    Win32_MessageBox(text);
}

bool Dialog_Question(const char* text)
{
    GR_D3D_PrepareForDialog();
    const bool yes = host::AskQuestion(Dialog_Caption(), text);
    g_pDebugConsole->Output(yes ? "Finished dialog - IDOK\n" : "Finished dialog - IDCANCEL\n");
    return yes;
}

bool Dialog_InputQuery(const char* message, const char* defaultText, std::string* answer)
{
    GR_D3D_PrepareForDialog();
    const std::string start = Text(defaultText).substr(0, kMaxDefaultText);
    // The temporary made from the message lives until this call returns, so its pointer stays
    // valid while the dialog is open.
    return host::AskString(Dialog_Caption(), Text(message).c_str(), start.c_str(), answer);
}

double Dialog_ReadNumber(const char* text)
{
    const char* start = text ? text : "";
    // The range from tab to carriage return also covers line feed, vertical tab and form feed.
    while (*start == ' ' || (*start >= '\t' && *start <= '\r'))
        ++start;
    // strtod gets only the part scanned here, so forms it would accept by itself are kept out:
    // "0x10" gives 0, not 16, and "inf" gives 0.
    const std::string number(start, Dialog_DecimalNumberEnd(start));
    if (number.empty())
        return 0.0;
    const double value = strtod(number.c_str(), nullptr);
    // "1e999" overflows to infinity and comes back as DBL_MAX, "-1e999" as -DBL_MAX.
    return std::isfinite(value) ? value : std::copysign(DBL_MAX, value);
}
