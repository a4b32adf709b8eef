// Shared fixtures of the JSON tests: trees that release themselves, and the
// ds fixture with the file family (where the json builtins live) registered.
#pragma once

#include <string>

#include "Files/Function/File/File_Register.h"
#include "Files/Support/Json/Support_Json.h"
#include "tests/support/DsTestSupport.h"

namespace jsontest {

using namespace dstest;

// Holds one reference to a tree.
struct Json {
    explicit Json(json_value* v = nullptr) : value(v) { }
    ~Json() { json_value_put(value); }
    Json(const Json&) = delete;
    Json& operator=(const Json&) = delete;
    Json(Json&& other) noexcept : value(other.value) { other.value = nullptr; }

    std::string Text() const { return json_value_to_text(value); }
    json_type Type() const { return json_value_get_type(value); }

    json_value* value;
};

inline Json Parsed(const char* text)
{
    int32_t error = 0;
    return Json(json_tokener_parse(text, &error));
}

class JsonTest : public DsTest {
protected:
    void SetUp() override
    {
        DsTest::SetUp();
        int32_t id;
        if (!Function_Find("json_encode", &id))
            File_Init();
    }
};

}  // namespace jsontest
