// Defining the rollback inputs: the script's definition list, the defaults
// and the mock lists.
#include <set>
#include <string>
#include <vector>

#include "Files/Code/Value/Array.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Files/Code/Value/VXObjectBase.h"
#include "Files/Code/Variable/Variable_Names.h"
#include "Platform/Console.h"
#include "Platform/ErrorPrint.h"
#include "multiplayer/Rollback_Input.h"
#include "multiplayer/Rollback_InputCodes.h"
#include "multiplayer/Rollback_InputState.h"

// Shared by the code that defines the lists here and the code that sizes, packs and copies the
// blocks.
RollbackInputState g_RollbackInputs;

namespace {

// Each of these is a keyboard code of one bit; Rollback_DefineDefaultInputs counts on that when it
// takes the number of entries as the number of bits.
const InputDefinition kDefaultInputs[] = {
    {"w", 87}, {"a", 65},     {"s", 83},  {"d", 68},    {"z", 90},    {"x", 88},
    {"c", 67}, {"space", 32}, {"up", 38}, {"left", 37}, {"down", 40}, {"right", 39},
};

// The set members of a struct in the order of its member table.
template <typename Visit>
void ForEachMember(VXObjectBase* object, Visit visit)
{
    // A null object or one without a member table counts as empty, which the callers report.
    if (!object || !object->members)
        return;
    // The visiting order becomes the order of the definition list and so fixes each input's bit
    // position.
    for (auto& entry : *object->members) {
        if (RValue_Kind(entry.value) != VALUE_UNSET)
            visit(Variable_GetName(0, entry.key), entry.value);
    }
}

int32_t MemberCount(VXObjectBase* object)
{
    int32_t count = 0;
    ForEachMember(object, [&count](const char*, const RValue*) { ++count; });
    return count;
}

std::string Format(const char* format, const char* label)
{
    // The format must hold exactly one %s. A text longer than 1023 characters is cut.
    char text[1024];
    snprintf(text, sizeof(text), format, label);
    return text;
}

// A list in the making: its bits and the reports it owes, which are raised
// only once the list is in place or refused.
struct Definition {
    std::vector<InputDefinition> list;
    // Codes seen so far, across all labels of the list.
    std::set<int32_t> used;
    int32_t bits = 0;
    std::vector<std::string> reports;

    void Add(const char* label, int32_t keyCode)
    {
        // A repeated code is reported, yet it still gets its entry and its bits.
        if (!used.insert(keyCode).second) {
            char text[128];
            snprintf(text, sizeof(text), "Input definition contains constant %d twice which is not allowed.", keyCode);
            reports.emplace_back(text);
        }
        // A running total: a key and then a pad axis give 1 and then 10 bits.
        bits += Rollback_InputWidth(keyCode);
        g_pDebugConsole->Output("Pushing '%s' with keycode '%d' to input definition, size %d bits.\n", label, keyCode,
                                bits);
        list.push_back({label, keyCode});
    }

    void AddMember(const char* label, const RValue* value)
    {
        const char* notReal = "Input definition with label %s is not a real value or array of reals.";
        if (RValue_Kind(value) == VALUE_REAL) {
            Add(label, Real_ToInt32(value->real));
            return;
        }
        if (RValue_Kind(value) != VALUE_ARRAY || !value->arr) {
            reports.push_back(Format(notReal, label));
            return;
        }
        // Each code of an array becomes its own entry under the same label, with its own bits. An
        // element that is not real is reported and skipped while the others are kept. An empty
        // array adds nothing and reports nothing.
        for (int32_t i = 0; i < Array_GetLength(value->arr); ++i) {
            const RValue* element = Array_GetItemPtr(value->arr, i);
            if (RValue_Kind(element) == VALUE_REAL)
                Add(label, Real_ToInt32(element->real));
            else
                reports.push_back(Format(notReal, label));
        }
    }
};

void RaiseReports(const std::vector<std::string>& reports)
{
    for (const std::string& report : reports)
        Error_Print("%s", report.c_str());
}

}  // namespace

void Rollback_DefineInput(VXObjectBase* definition)
{
    // Checked on the member count, so a null struct is refused here too and the old list stays.
    if (MemberCount(definition) == 0) {
        Error_Print("Empty input definition.");
        return;
    }
    Definition made;
    ForEachMember(definition, [&made](const char* label, const RValue* value) { made.AddMember(label, value); });
    // The count can still be 0 here, when each member was an empty array or was refused. Reports
    // gathered on the way are raised whether or not the list is accepted.
    if (made.bits < 1 || made.bits > ROLLBACK_MAX_INPUT_BITS) {
        char text[128];
        snprintf(text, sizeof(text), "Input definition has %d bits; it must have 1 to %d.", made.bits,
                 ROLLBACK_MAX_INPUT_BITS);
        made.reports.emplace_back(text);
    } else {
        g_RollbackInputs.definitions = std::move(made.list);
        // Rounded up to whole bytes: 10 bits take 2 bytes and the limit of 240 takes 30. List and
        // size are replaced together because the packing follows the list inside blocks of this
        // size. Existing blocks are not resized here.
        g_RollbackInputs.inputSize = (made.bits + 7) / 8;
    }
    RaiseReports(made.reports);
}

void Rollback_DefineDefaultInputs()
{
    RollbackInputState& state = g_RollbackInputs;
    // A list that is already defined is left alone, so calling this again changes nothing.
    if (!state.definitions.empty())
        return;
    state.definitions.assign(std::begin(kDefaultInputs), std::end(kDefaultInputs));
    // Twelve entries of one bit each: (12 + 7) / 8 gives 2 bytes.
    state.inputSize = int32_t(state.definitions.size() + 7) / 8;
}

void Rollback_DefineMockInput(int32_t playerId, VXObjectBase* definition)
{
    // An empty or null struct is refused and leaves the player's earlier mock list in place.
    if (MemberCount(definition) == 0) {
        Error_Print("Empty mock input definition for player_id %d.", playerId);
        return;
    }
    // No bits are counted and no limit applies, since mock entries are not packed into the input
    // block.
    std::vector<InputDefinition> list;
    std::vector<std::string> reports;
    ForEachMember(definition, [&](const char* label, const RValue* value) {
        if (RValue_Kind(value) != VALUE_REAL)
            reports.emplace_back("Mock definition contains non-real value.");
        const int32_t keyCode = Real_ToInt32(RValue_GetReal(value));
        g_pDebugConsole->Output("Pushing '%s' with keycode '%d' to mock input definition for player_id %d.\n", label,
                                keyCode, playerId);
        list.push_back({label, keyCode});
    });
    // Replaces the player's whole list and does not merge with it. The reports follow afterwards,
    // so the list is already stored when the first one is raised.
    g_RollbackInputs.mockDefinitions[playerId] = std::move(list);
    RaiseReports(reports);
}

int32_t Rollback_GetInputSize()
{
    // 0 until a list is accepted or the defaults are installed; Rollback_CreateGame uses that as
    // its sign to install them.
    return g_RollbackInputs.inputSize;
}
