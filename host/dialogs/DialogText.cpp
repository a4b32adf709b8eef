/*
 * Makes texts fit for a dialog program or a terminal. DialogText_WellFormed and
 * DialogText_ForTerminal walk the bytes with DialogText_SequenceLength and differ in what they do
 * where it answers 0: the first puts in a replacement character, the second a hex escape.
 * DialogText_Cut does not check the text and looks only for continuation bytes, so it expects
 * well-formed input. It belongs after DialogText_WellFormed, which can make a text longer.
 */
#include "host/dialogs/DialogText.h"

#include <cstdio>

namespace host {

namespace {

constexpr const char kDialogEllipsis[] = "\xE2\x80\xA6";
// sizeof counts the closing NUL, so one is taken off and 3 remains.
constexpr size_t kDialogEllipsisLength = sizeof(kDialogEllipsis) - 1;

bool ByteInRange(unsigned char byte, unsigned char low, unsigned char high)
{
    return byte >= low && byte <= high;
}

bool IsContinuationByte(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// C1 controls (U+0080 to U+009F) are the two bytes C2 80 to C2 9F.
bool IsC1Control(const unsigned char* bytes, size_t length)
{
    return length == 2 && bytes[0] == 0xC2 && bytes[1] <= 0x9F;
}

void AppendEscapedByte(std::string* out, unsigned char byte)
{
    // Room for the backslash, the x, two hex digits and the closing NUL.
    char escaped[5];
    snprintf(escaped, sizeof(escaped), "\\x%02X", byte);
    out->append(escaped);
}

}  // namespace

size_t DialogText_SequenceLength(const unsigned char* bytes, size_t left)
{
    if (left == 0)
        return 0;
    const unsigned char lead = bytes[0];
    if (lead < 0x80)
        return 1;
    size_t length = 0;
    // The second byte's range excludes overlong forms, surrogates and code points past U+10FFFF.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    // C0 and C1 are left out, as they could only start overlong forms of ASCII.
    if (ByteInRange(lead, 0xC2, 0xDF)) {
        length = 2;
    } else if (ByteInRange(lead, 0xE0, 0xEF)) {
        length = 3;
        // E0 80 80 fails here as an overlong form, and ED A0 80 below as the surrogate U+D800.
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (ByteInRange(lead, 0xF0, 0xF4)) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    // The length is tested first, so a sequence cut off by the end of the text is not read past
    // it.
    if (left < length || !ByteInRange(bytes[1], low, high))
        return 0;
    for (size_t i = 2; i < length; ++i) {
        if (!IsContinuationByte(bytes[i]))
            return 0;
    }
    return length;
}

std::string DialogText_WellFormed(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    for (size_t at = 0; at < text.size();) {
        const size_t length = DialogText_SequenceLength(bytes + at, text.size() - at);
        if (length == 0) {
            // Each bad byte gets its own mark, three bytes long: a text that ends in E2 82 ends in
            // two of them.
            out.append("\xEF\xBF\xBD");
            ++at;
            continue;
        }
        out.append(text, at, length);
        at += length;
    }
    return out;
}

void DialogText_Cut(std::string* text, size_t limit)
{
    if (text->size() <= limit)
        return;
    if (limit < kDialogEllipsisLength) {
        text->clear();
        return;
    }
    // A text of four "é" (8 bytes) with a limit of 6 starts at 3, inside a character, steps back
    // to 2 and becomes "é…", 5 bytes long.
    size_t end = limit - kDialogEllipsisLength;
    while (end > 0 && IsContinuationByte(static_cast<unsigned char>((*text)[end])))
        --end;
    text->resize(end);
    text->append(kDialogEllipsis);
}

std::string DialogText_ForTerminal(const char* text)
{
    std::string out;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    size_t left = 0;
    while (bytes[left])
        ++left;
    while (left > 0) {
        const unsigned char byte = *bytes;
        // A line end written "\r\n" is a line end.
        if (byte == '\r' && left > 1 && bytes[1] == '\n') {
            // Only the carriage return is dropped; the next pass copies the line feed. A lone
            // carriage return is escaped as \x0D.
            ++bytes;
            --left;
            continue;
        }
        const size_t length = DialogText_SequenceLength(bytes, left);
        // Control bytes and DEL are well-formed sequences of one byte, so the length alone would
        // let them through.
        const bool shown = byte == '\n' || byte == '\t' || (byte >= 0x20 && byte != 0x7F && length > 0);
        if (shown && !IsC1Control(bytes, length)) {
            out.append(reinterpret_cast<const char*>(bytes), length);
            bytes += length;
            left -= length;
            continue;
        }
        // A C1 control is its two bytes escaped; a byte of no sequence is escaped alone.
        const size_t escaped = length > 0 ? length : 1;
        for (size_t i = 0; i < escaped; ++i)
            AppendEscapedByte(&out, bytes[i]);
        bytes += escaped;
        left -= escaped;
    }
    return out;
}

void DialogText_Log(const char* caption, const char* text)
{
    // An empty caption takes its colon away too.
    fprintf(stderr, "%s%s%s\n", DialogText_ForTerminal(caption).c_str(), *caption ? ": " : "",
            DialogText_ForTerminal(text).c_str());
}

}  // namespace host
