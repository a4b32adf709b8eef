// Splitting text into lines: at line breaks, optionally wrapped at a width,
// and the paragraph and word layout of text items.
#include <algorithm>
#include <vector>

#include "Files/Base/UTF8.h"
#include "Files/Font/Font.h"
#include "Files/Font/Text.h"
#include "Platform/Console.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr uint32_t kCR = 13;
constexpr uint32_t kLF = 10;
constexpr uint32_t kTextLayoutSpace = 0x20;

bool IsBreak(uint32_t c)
{
    return c == kCR || c == kLF;
}

// The second character of a CR LF or LF CR pair.
bool EndsPair(uint32_t c, uint32_t previousBreak)
{
    return (c == kLF && previousBreak == kCR) || (c == kCR && previousBreak == kLF);
}

void ReportUnfit(const char* text, int32_t width)
{
    g_pDebugConsole->Output("string \"%s\" with width %d - unable to fit\ncallstack - %s\n", text, width, "");
}

// Where a wrapped line that ran into the character at i ends: at the last
// space of the line, or, for a word longer than the line, after the word.
int32_t WrapPoint(const uint32_t* buffer, int32_t s, int32_t i)
{
    // Stops before s, because a cut at the line's first character would leave an empty line. For
    // "ab cd" with s at 0 and i at 4 the result is 2.
    for (int32_t k = i - 1; k > s; --k) {
        if (buffer[k] == kTextLayoutSpace)
            return k;
    }
    // Needs no length check, since the terminating zero counts as whitespace.
    while (!Text_IsWhitespace(buffer[i]))
        ++i;
    return i;
}

}  // namespace

// The lines' text pointers lead into the buffer, so they become invalid together with it. The list
// can be filled again afterwards.
void TStringList::Clear()
{
    for (TStringLine* line = head; line;) {
        TStringLine* next = line->next;
        MemoryManager_Free(line);
        line = next;
    }
    MemoryManager_Free(buffer);
    head = nullptr;
    tail = nullptr;
    count = 0;
    buffer = nullptr;
}

TStringLine* TStringList::Append(uint32_t* text)
{
    // The link and the layout fields are not set here and rely on cleared memory: walks over the
    // list end at a null next, and the box layout leaves some offsets untouched.
    auto* line = static_cast<TStringLine*>(LX_ALLOC(sizeof(TStringLine), true));
    line->text = text;
    if (tail)
        tail->next = line;
    else
        head = line;
    tail = line;
    ++count;
    return line;
}

bool Text_IsWhitespace(uint32_t c)
{
    // Zero is included so that scans for the end of a word stop at the terminator.
    if (c == 0 || (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0x1680 || c == 0x180E)
        return true;
    // U+2007, a non-breaking space, is left out, so it does not count as a place to wrap.
    if ((c >= 0x2000 && c <= 0x2006) || (c >= 0x2008 && c <= 0x200D))
        return true;
    return c == 0x2028 || c == 0x2029 || c == 0x205F || c == 0x3000;
}

int32_t UTF32_Length(const uint32_t* text)
{
    int32_t length = 0;
    while (text && text[length])
        ++length;
    return length;
}

uint32_t* Text_DecodeUTF8(const char* text, int32_t* length)
{
    const int32_t count = UTF8_Length(text);
    // One extra element for the terminator, so even an empty text gives a buffer that can be read.
    auto* buffer = static_cast<uint32_t*>(LX_ALLOC(sizeof(uint32_t) * (uint64_t(count) + 1), false));
    const char* cursor = text;
    for (int32_t i = 0; i < count; ++i)
        buffer[i] = UTF8_GetChar(&cursor);
    buffer[count] = 0;
    *length = count;
    return buffer;
}

// Cuts the decoded buffer in place by writing zeros over breaks and wrap points, so the lines need
// no copies. It measures with the active font, which must be selected beforehand; without one the
// text is not wrapped. A break at the very end adds no empty line, while two equal breaks in a row
// give an empty line between them.
void GR_Text_SplitLines(const char* text, int32_t width, TStringList* list)
{
    list->Clear();
    if (!text)
        return;
    int32_t length = 0;
    uint32_t* buffer = Text_DecodeUTF8(text, &length);
    list->buffer = buffer;
    CFontLX* font = GR_Text_ActiveFont();
    const bool wrap = width >= 0 && font;
    // The break that ended the last line; a pair of CR and LF is one break.
    uint32_t lastBreak = 0;
    int32_t s = 0;
    while (s < length) {
        int32_t i = s;
        int32_t sum = 0;
        if (wrap) {
            // Leading spaces do not count towards the width, though the line still starts at s.
            while (buffer[i] == kTextLayoutSpace)
                ++i;
            while (i < length && sum < width && !IsBreak(buffer[i]))
                sum += font->GetAdvance(buffer[i++]);
        } else {
            while (i < length && !IsBreak(buffer[i]))
                ++i;
        }
        // Swallows the second half of a CR LF or LF CR pair. Clearing lastBreak makes the next
        // break count again, so CR LF CR LF gives two empty lines and not one.
        if (i == s && EndsPair(buffer[i], lastBreak)) {
            lastBreak = 0;
            s = i + 1;
            continue;
        }
        if (wrap) {
            // The loop has already passed the character that crossed the limit, so step back onto
            // it; a sum equal to the width still fits. With advances of 8 and a width of 30, "ab
            // cd" reaches 32 after "c", i returns to "c", WrapPoint picks the space at 2, and the
            // lines are "ab" and "cd".
            if (sum > width)
                --i;
            if (IsBreak(buffer[i])) {
                lastBreak = buffer[i];
                buffer[i] = 0;
                list->Append(buffer + s);
                s = i + 1;
                continue;
            }
            // Not even one character fits, so going on would never advance. The rest of the text
            // is dropped, and lines already added stay in the list.
            if (i == s) {
                ReportUnfit(text, width);
                return;
            }
            if (i != length && !Text_IsWhitespace(buffer[i]))
                i = WrapPoint(buffer, s, i);
            int32_t end = i;
            while (end > s && Text_IsWhitespace(buffer[end - 1]))
                --end;
            // Read before the zeros are written, since a long word may end at a break whose second
            // half comes next.
            lastBreak = IsBreak(buffer[i]) ? buffer[i] : 0;
            buffer[end] = 0;
            buffer[i] = 0;
        } else {
            lastBreak = buffer[i];
            buffer[i] = 0;
        }
        list->Append(buffer + s);
        s = i + 1;
    }
}

namespace {

// Collects lines from top to bottom: y is the top of the next line, and callers add paragraph gaps
// to it directly.
struct BoxLayout {
    TStringList* list;
    float lineStep;
    float widest = 0.0f;
    float y = 0.0f;

    TStringLine* AddLine(uint32_t* text, float width, int32_t words)
    {
        TStringLine* line = list->Append(text);
        line->width = width;
        line->y = y;
        line->wordCount = words;
        widest = std::max(widest, width);
        y += lineStep;
        return line;
    }
};

// Paragraph starts; each break run is zeroed whole, so a blank line makes no paragraph.
std::vector<uint32_t*> CutParagraphs(uint32_t* buffer, int32_t length)
{
    std::vector<uint32_t*> paragraphs;
    int32_t start = 0;
    for (int32_t i = 0; i < length;) {
        if (!IsBreak(buffer[i])) {
            ++i;
            continue;
        }
        // A text that opens with a break yields one empty paragraph here, since nothing lies
        // before the first run.
        paragraphs.push_back(buffer + start);
        while (i < length && IsBreak(buffer[i]))
            buffer[i++] = 0;
        start = i;
    }
    if (start < length)
        paragraphs.push_back(buffer + start);
    return paragraphs;
}

// Shrinks the run of spaces that starts at p to one space.
void CollapseSpaces(uint32_t* p)
{
    if (*p != kTextLayoutSpace)
        return;
    uint32_t* rest = p + 1;
    while (*rest == kTextLayoutSpace)
        ++rest;
    // The copy includes the terminator, and a forward copy works on the overlapping ranges because
    // the target lies before the source.
    if (rest != p + 1)
        std::copy(rest, rest + UTF32_Length(rest) + 1, p + 1);
}

// Greedy word wrap that cuts the paragraph in place. The current line starts at lineStart, t is
// its width so far, and previousEnd is the space after its last word, where the cut goes. In a box
// of 100, words of 40, 40 and 30 with a space of 8 give a line of width 88 with two words, then
// one of 30.
void WrapParagraph(BoxLayout* layout, CFontLX* font, uint32_t* paragraph, float boxWidth, float charSpacing,
                   float space)
{
    uint32_t* lineStart = paragraph;
    float t = 0.0f;
    int32_t words = 0;
    uint32_t* previousEnd = nullptr;
    uint32_t* cursor = paragraph;
    while (*cursor) {
        uint32_t* wordEnd = cursor;
        while (*wordEnd && *wordEnd != kTextLayoutSpace)
            ++wordEnd;
        // Done before the cursor moves on, so that the character after wordEnd is the next word
        // and not another space.
        CollapseSpaces(wordEnd);
        const float e = font->GetTextWidthN(cursor, int32_t(wordEnd - cursor), charSpacing);
        if (t + e > boxWidth && words == 0) {
            // A word wider than the box makes a line of its own.
            const bool more = *wordEnd != 0;
            *wordEnd = 0;
            layout->AddLine(lineStart, e, 1);
            cursor = lineStart = more ? wordEnd + 1 : wordEnd;
            t = 0.0f;
            continue;
        }
        // At least one word is on the line here, so previousEnd is set.
        if (t + e > boxWidth) {
            *previousEnd = 0;
            layout->AddLine(lineStart, t, words);
            lineStart = cursor;
            t = e;
            words = 1;
        } else {
            t += e + (words > 0 ? space : 0.0f);
            ++words;
        }
        previousEnd = wordEnd;
        if (!*wordEnd)
            break;
        cursor = wordEnd + 1;
    }
    // Empty when an oversized word ended the paragraph, as that line has already been added.
    if (*lineStart)
        layout->AddLine(lineStart, font->GetTextWidthN(lineStart, UTF32_Length(lineStart), charSpacing), words);
}

}  // namespace

void GR_Text_LayoutBox(const char* text, TStringList* list, float boxWidth, float boxHeight, int32_t alignment,
                       bool wrap, float charSpacing, float lineSpacing, float paragraphSpacing, float* outWidth,
                       float* outHeight)
{
    list->Clear();
    *outWidth = 0.0f;
    *outHeight = 0.0f;
    CFontLX* font = GR_Text_ActiveFont();
    if (!text || !font)
        return;
    int32_t length = 0;
    list->buffer = Text_DecodeUTF8(text, &length);
    const std::vector<uint32_t*> paragraphs = CutParagraphs(list->buffer, length);
    const float h = float(font->lineHeight);
    const float space = float(font->GetAdvance(' ')) + charSpacing;
    BoxLayout layout{list, h + lineSpacing};
    for (size_t p = 0; p < paragraphs.size(); ++p) {
        uint32_t* paragraph = paragraphs[p];
        if (!wrap) {
            TStringLine* line = layout.AddLine(paragraph, float(font->GetTextWidth(paragraph, charSpacing)), 0);
            // Unwrapped text gets the paragraph spacing only once, after the last line, and the
            // total below takes it off again.
            if (p + 1 == paragraphs.size()) {
                line->paragraphEnd = 1;
                layout.y += paragraphSpacing;
            }
            continue;
        }
        while (*paragraph == kTextLayoutSpace)
            ++paragraph;
        // A paragraph of nothing but spaces leaves a gap and adds no line.
        if (!*paragraph) {
            layout.y += h + lineSpacing + paragraphSpacing;
            continue;
        }
        WrapParagraph(&layout, font, paragraph, boxWidth, charSpacing, space);
        // The paragraph starts with a word here, so WrapParagraph has added at least one line and
        // tail is not null.
        list->tail->paragraphEnd = 1;
        layout.y += paragraphSpacing;
    }
    // Removes the spacing after the last line. With a height of 20, a line spacing of 4, a
    // paragraph spacing of 10 and two paragraphs of one line, y ends at 68 and the total is 54.
    const float total = layout.y - lineSpacing - paragraphSpacing;
    const int32_t vertical = alignment >> 8;
    const float shift = !wrap ? 0.0f
        : vertical == 1       ? (boxHeight - total) * 0.5f
        : vertical == 2       ? boxHeight - total
                              : 0.0f;
    // Unwrapped lines are aligned against the widest line and not against the box.
    const float reference = wrap ? boxWidth : layout.widest;
    for (TStringLine* line = list->head; line; line = line->next) {
        line->y += shift;
        const float m = reference - line->width;
        switch (alignment & 0xFF) {
        case 1:
            line->xOffset = m * 0.5f;
            break;
        case 2:
            line->xOffset = m;
            break;
        case 3:
            // The last line of a paragraph keeps its normal spaces, and a single word has no gap
            // to divide by. Three words of width 88 in a box of 100 get 6 more per gap. Unwrapped
            // lines have a word count of 0 and are never justified.
            if (!line->paragraphEnd && line->wordCount > 1)
                line->spaceExtra = m / float(line->wordCount - 1);
            break;
        default:
            break;
        }
    }
    *outWidth = layout.widest;
    *outHeight = total;
}
