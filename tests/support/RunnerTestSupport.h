// Shared fixtures of the runner tests: a scratch directory and a dialog
// provider that records what it was asked.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "host/dialogs/Dialogs.h"
#include "tests/support/TestFiles.h"

// A fresh directory under the system's temporary directory, removed at the end.
class ScratchDir {
public:
    ScratchDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "lx_runner_XXXXXX").string();
        m_path = mkdtemp(pattern.data());
    }
    ~ScratchDir() { std::filesystem::remove_all(m_path); }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    std::string File(const char* name) const { return m_path + "/" + name; }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

struct DialogCall {
    std::string caption;
    std::string text;
    bool canIgnore;
};

// Answers error dialogs from a list (Abort once it runs out) and records every call.
class RecordingDialogs : public host::DialogProvider {
public:
    explicit RecordingDialogs(std::vector<int> answers = {}) : m_answers(std::move(answers)) { }

    void ShowMessage(const char* caption, const char* text) override { s_calls.push_back({caption, text, false}); }
    int ShowErrorDialog(const char* caption, const char* text, bool canIgnore) override
    {
        s_calls.push_back({caption, text, canIgnore});
        if (m_next >= m_answers.size())
            return host::kErrorDialogAbort;
        return m_answers[m_next++];
    }
    bool OpenFile(const char* caption, const std::vector<host::FileFilter>&, std::string*) override
    {
        s_calls.push_back({caption, "", false});
        return false;
    }

    // Installs a provider with these answers and forgets earlier calls.
    static void Install(std::vector<int> answers = {})
    {
        s_calls.clear();
        host::Dialogs_SetProvider(std::make_unique<RecordingDialogs>(std::move(answers)));
    }
    static const std::vector<DialogCall>& Calls() { return s_calls; }

private:
    std::vector<int> m_answers;
    size_t m_next = 0;
    static inline std::vector<DialogCall> s_calls;
};
