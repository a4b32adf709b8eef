// The checks a game file passes before it is read whole: the "FORM"
// container, the file's size against the container's length word and the
// largest file the runner reads, and a game header among the chunks. Only
// the container's and the chunks' headers are read.
#pragma once

#include <cstdint>

enum FormCheckResult : int32_t {
    FORM_CHECK_OK,
    // Not a regular file that opens.
    FORM_CHECK_UNREADABLE,
    FORM_CHECK_NOT_FORM,
    FORM_CHECK_TOO_LARGE,
    // The size differs from the length word + 8: cut short or padded.
    FORM_CHECK_WRONG_SIZE,
    FORM_CHECK_NO_HEADER,
};

struct FormCheck {
    FormCheckResult result;
    uint64_t fileSize;
    // The length word + 8.
    uint64_t formSize;
};

// A chunk that runs past the end stops the search for the game header with
// FORM_CHECK_OK: the loader names that chunk once the file is read.
FormCheck Form_CheckFile(const char* path);
