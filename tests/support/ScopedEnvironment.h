// Environment variables set for a test, put back as they were when it ends.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

// Not copyable by intent of use: it undoes its changes once, when it goes out of scope.
class ScopedEnvironment {
public:
    void Set(const char* name, const char* value)
    {
        const char* old = getenv(name);
        // The old value is copied before the variable changes, since setenv may invalidate the
        // pointer getenv gave.
        m_saved.push_back({name, old ? old : "", old != nullptr});
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnvironment()
    {
        // Newest first: with A unset, setting it to 1 and then 2 restores 1, then removes it.
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
            if (it->present)
                setenv(it->name.c_str(), it->value.c_str(), 1);
            else
                unsetenv(it->name.c_str());
        }
    }

private:
    struct Saved {
        std::string name;
        std::string value;
        bool present;
    };
    std::vector<Saved> m_saved;
};
