/*
 * Reads the whole answer file once at construction, then hands its lines out in order, so later
 * changes to the file have no effect. LF and CRLF line ends give the same answers.
 */
#include "host/dialogs/scripted/AnswerQueue.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace host {

AnswerQueue::AnswerQueue(const char* path)
{
    FILE* file = fopen(path, "rb");
    if (!file) {
        fprintf(stderr, "LX_DIALOG_ANSWERS: cannot read %s: %s\n", path, strerror(errno));
        return;
    }
    std::string line;
    for (int c = fgetc(file); c != EOF; c = fgetc(file)) {
        if (c != '\n') {
            line.push_back(char(c));
            continue;
        }
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        m_lines.push_back(line);
        line.clear();
    }
    // A last line without a line end still counts, but a file that ends with one gains no extra
    // empty answer.
    if (!line.empty())
        m_lines.push_back(line);
    fclose(file);
}

bool AnswerQueue::Next(const char* caption, std::string* answer)
{
    if (m_next >= m_lines.size()) {
        if (!m_warned)
            fprintf(stderr,
                    "LX_DIALOG_ANSWERS: the answers have run out at the dialog \"%s\"; it and every later "
                    "dialog are cancelled\n",
                    caption);
        m_warned = true;
        return false;
    }
    *answer = m_lines[m_next++];
    return true;
}

}  // namespace host
