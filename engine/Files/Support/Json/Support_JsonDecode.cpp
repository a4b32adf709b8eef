// json_decode's reading of a text: texts that are not an object become the
// value of the key "default", an array as it is, anything else as a string.
#include <string>

#include "Files/Support/Json/Support_Json.h"
#include "Files/Support/Json/Support_JsonConvert.h"

namespace {

std::string ValueWrapped(const std::string& text)
{
    return "{ \"default\" : " + text + " }";
}

std::string StringWrapped(const std::string& text)
{
    return "{ \"default\" : \"" + text + "\" }";
}

std::string Wrapped(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\n\v\f\r");
    const size_t last = text.find_last_not_of(" \t\n\v\f\r");
    if (first != std::string::npos && text[first] == '{' && text[last] == '}')
        return text;
    if (first != std::string::npos && text[first] == '[' && text[last] == ']')
        return ValueWrapped(text);
    return StringWrapped(text);
}

}  // namespace

int32_t DsMap_DecodeJson(const char* given)
{
    std::string text = given;
    if (text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        text.erase(0, 3);
    text = Wrapped(text);
    int32_t error = 0;
    json_value* json = json_tokener_parse(text.c_str(), &error);
    if (error != 0)
        json = json_tokener_parse(StringWrapped(text).c_str(), &error);
    if (error != 0)
        return -1;
    const int32_t index = DsMap_FromJson(json);
    json_value_put(json);
    return index;
}
