// The runner's modal dialogs: file choosers, the message box, the question
// box and the input box. Each blocks the main thread until it is answered;
// the texts are UTF-8.
#pragma once

#include <string>
#include <vector>

#include "host/dialogs/Dialogs.h"

// The caption every dialog shows: the window's, or the game's display name
// taken when the interaction family was registered.
const char* Dialog_Caption();
void Dialog_SetDefaultCaption(const char* text);

// "desc|pat;pat|desc|pat" as filter groups; a trailing description without a pattern is dropped.
std::vector<host::FileFilter> Dialog_ParseFilter(const char* filter);
// The save dialog's default extension: the text after the first "." that
// follows the first "|", up to the next "|" or ";". Empty when there is none
// or when it holds a wildcard ("*.*" gives none).
std::string Dialog_DefaultExtension(const char* filter);

// The chosen path, or false on cancel. Absent texts may be null. The
// process's working directory is the same afterwards.
bool Dialog_GetOpenFileName(const char* filter, const char* defaultName, const char* directory, const char* title,
                            std::string* path);
bool Dialog_GetSaveFileName(const char* filter, const char* defaultName, const char* directory, const char* title,
                            std::string* path);

// The message box with its OK button.
void Dialog_Message(const char* text);
// Yes (true) or No.
bool Dialog_Question(const char* text);
// The typed text, or false on Cancel.
bool Dialog_InputQuery(const char* message, const char* defaultText, std::string* answer);

// The input box's text as a number: the leading decimal number (after white
// space: a sign, digits with a point, an exponent), 0 when there is none.
// Always finite: a number past the range of reals is the largest real of its
// sign, and "nan" or "inf" are no numbers.
double Dialog_ReadNumber(const char* text);
