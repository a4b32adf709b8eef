// The scripted answers of LX_DIALOG_ANSWERS: the lines of a file, taken in
// order by the dialogs that need an answer.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace host {

class AnswerQueue {
public:
    // Reads the file; an unreadable file is reported and gives no answers.
    explicit AnswerQueue(const char* path);

    // The next answer, or false when the list has run out: the first time
    // that happens a warning names the dialog left without one.
    bool Next(const char* caption, std::string* answer);

private:
    std::vector<std::string> m_lines;
    size_t m_next = 0;
    bool m_warned = false;
};

}  // namespace host
