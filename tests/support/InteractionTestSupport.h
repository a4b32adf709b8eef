// The interaction family in the builtin table, and dialogs answered from a
// scripted list.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "Files/Code/Code_Function.h"
#include "Files/Function/Interaction/Interaction_Register.h"
#include "host/dialogs/Dialogs.h"
#include "tests/support/TestValues.h"

// The family once per process, as start-up registers it.
inline void RegisterInteractionFamily()
{
    int32_t id = -1;
    if (!Function_Find("mouse_check_button_pressed", &id))
        InitInteractionFunctions();
}

class InteractionTest : public ::testing::Test {
protected:
    void SetUp() override { RegisterInteractionFamily(); }
};

// Every dialog of the test answered from these lines (LX_DIALOG_ANSWERS).
class ScriptedAnswers {
public:
    explicit ScriptedAnswers(const std::string& lines)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "lx_answers_XXXXXX").string();
        const int fd = mkstemp(pattern.data());
        close(fd);
        m_path = pattern;
        std::ofstream(m_path, std::ios::binary) << lines;
        const char* old = getenv("LX_DIALOG_ANSWERS");
        m_had = old != nullptr;
        if (m_had)
            m_old = old;
        setenv("LX_DIALOG_ANSWERS", m_path.c_str(), 1);
        host::Dialogs_SetProvider(host::Dialogs_CreateProvider());
    }
    ~ScriptedAnswers()
    {
        host::Dialogs_SetProvider(nullptr);
        if (m_had)
            setenv("LX_DIALOG_ANSWERS", m_old.c_str(), 1);
        else
            unsetenv("LX_DIALOG_ANSWERS");
        std::filesystem::remove(m_path);
    }

private:
    std::string m_path;
    std::string m_old;
    bool m_had = false;
};
