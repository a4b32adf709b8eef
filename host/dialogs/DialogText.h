// Texts of the game as the dialogs show them.
#pragma once

#include <cstddef>
#include <string>

namespace host {

// The length of the well-formed UTF-8 sequence at the start of the bytes
// (at most `left` of them); 0 when they start no such sequence.
size_t DialogText_SequenceLength(const unsigned char* bytes, size_t left);

// The text with every byte of no well-formed sequence replaced by U+FFFD, as
// the desktop dialog programs take their texts: given other bytes, they may
// refuse to show the dialog.
std::string DialogText_WellFormed(const std::string& text);

// Cuts the text to at most `limit` bytes, at the start of a character, and
// ends it with "…" to show that it goes on. A text that fits stays as it is.
void DialogText_Cut(std::string* text, size_t limit);

// The text as a terminal may print it: line feeds, tabs and printable
// characters (UTF-8 included) as they are, "\r\n" as a line feed; every other
// control character (C0, DEL, C1) and every byte of no well-formed sequence
// as "\xHH", so that no text of the game ever drives the terminal.
std::string DialogText_ForTerminal(const char* text);

// A message that no dialog showed, as a line on standard error ("caption:
// text"), written as a terminal may print it.
void DialogText_Log(const char* caption, const char* text);

}  // namespace host
