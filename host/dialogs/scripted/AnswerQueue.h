// The scripted answers of LX_DIALOG_ANSWERS: the lines of a file, taken in
// order by every kind of dialog.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace host {

class AnswerQueue {
public:
    // Reads the file; an unreadable file is reported and gives no answers.
    explicit AnswerQueue(const char* path);

    // The next answer, or false when the list has run out.
    bool Next(std::string* answer);

private:
    std::vector<std::string> m_lines;
    size_t m_next = 0;
};

}  // namespace host
