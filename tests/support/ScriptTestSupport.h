// Shared fixtures of the script runtime tests.
#pragma once

#include <string>
#include <vector>

#include "Platform/ErrorPrint.h"

// Collects every error report while alive; reports then return to their caller.
class ErrorCapture {
public:
    ErrorCapture()
    {
        s_messages.clear();
        Error_SetReportFunction([](const char* message) { s_messages.emplace_back(message); });
    }
    ~ErrorCapture() { Error_SetReportFunction(nullptr); }

    const std::vector<std::string>& Messages() const { return s_messages; }
    std::string Last() const { return s_messages.empty() ? std::string() : s_messages.back(); }
    void Clear() { s_messages.clear(); }

private:
    static inline std::vector<std::string> s_messages;
};
