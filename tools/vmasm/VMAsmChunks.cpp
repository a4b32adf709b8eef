/*
 * Collects assembled programs as code entries and keeps the function records in step with them.
 * Text is assembled first and then takes the same path as a ready program. Each call by name gets
 * a label that is stored twice, at the call's operand word in the entry and among the occurrences
 * of the function's record; that shared label ties the two together.
 */
#include "tools/vmasm/VMAsmChunks.h"

#include <algorithm>

void VMAsm_AddEntry(VMAsmChunks* chunks, const std::string& name, const VMAsmProgram& program, uint16_t locals,
                    uint16_t argumentWord)
{
    lxdata::CodeEntryDesc entry;
    entry.name = name;
    entry.words = program.words;
    entry.locals = locals;
    entry.argumentWord = argumentWord;
    // Taken before the entry is appended, so it is the entry's own index. The first named call of
    // the third entry becomes "call:2:0", which no other call shares.
    const size_t entryNumber = chunks->code.size();
    for (size_t i = 0; i < program.functions.size(); ++i) {
        const VMAsmFunctionRef& ref = program.functions[i];
        // The occurrence is the argument word itself (the new layout).
        const std::string label = "call:" + std::to_string(entryNumber) + ":" + std::to_string(i);
        entry.labels.emplace_back(ref.operandWord, label);
        auto& records = chunks->functions.functions;
        auto found = std::find_if(records.begin(), records.end(),
                                  [&](const lxdata::FunctionDesc& record) { return record.name == ref.name; });
        // Functions are recorded once per name, in order of first use. push_back may move the
        // records, so the iterator is taken anew.
        if (found == records.end()) {
            records.push_back({ref.name, {}, {}, {}});
            found = records.end() - 1;
        }
        found->occurrences.push_back(label);
    }
    chunks->code.push_back(std::move(entry));
}

bool VMAsm_AddText(VMAsmChunks* chunks, const std::string& name, const std::string& text, std::string* error,
                   uint16_t locals, uint16_t argumentWord)
{
    VMAsmProgram program;
    if (!VMAsm_Assemble(text, &program, error))
        return false;
    // Quoted texts are numbered within their own program and would point at unrelated strings in a
    // data file's table. The refusal comes before anything is added, so chunks is unchanged on
    // failure.
    if (!program.strings.empty()) {
        *error = "push.s needs a string table index in a data file (push.s #N)";
        return false;
    }
    VMAsm_AddEntry(chunks, name, program, locals, argumentWord);
    return true;
}
