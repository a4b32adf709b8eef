// A text assembler for the interpreter's bytecode, for tests and benchmarks.
//
// One instruction per line; ';' starts a comment; "name:" defines a label.
// Mnemonics carry type suffixes in listing order (type1 first):
//   push.d 1.5  push.f 2.75  push.i 7  push.l 9  push.b 1  push.e -1  push.s "text"  push.s #3
//   push.i @label                   (the byte offset of a label: try targets)
//   pushi 5                         (the short-field push, 0x84)
//   push.v SCOPE ID [idx] [write] [stackscope] [inst]   (a variable read)
//   pushl ID  pushg ID  pushb ID    (push.l, push.g, push.b)
//   pushv SCOPE                     (0x80)
//   pop.T1.T2 SCOPE ID [flags]      popv.T1.T2 SCOPE      pop.e.T2 k j (move form)
//   add.T1.T2 [mode=N]  (also sub mul div rem mod and or xor shl shr; shr.. unsigned)
//   neg.T [mode=N]  not.T [mode=N]  conv.T1.T2 [mode=N]  set.T1.T2 KIND
//   dup.T N   dupswap.T N M   popz.T
//   call NAME ARGC   (a builtin or script name, or a number)   callv ARGC
//   ret.T  exit  b L  bt L  bf L  pushenv L  pushenv.struct L  popenv L  popenv.break
//   chkindex pushaf popaf pushac setowner isstaticok setstatic savearef restorearef isnullish
//   .word 0x12345678                (a raw word)
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct VMAsmFunctionRef {
    size_t operandWord;  // the word that receives the function number
    std::string name;
};

struct VMAsmProgram {
    std::vector<uint32_t> words;
    std::vector<std::string> strings;  // push.s operands index this table
    std::vector<size_t> stringOperands;  // the words holding those indexes
    std::vector<VMAsmFunctionRef> functions;  // call operands still to resolve by name
};

// False with a message naming the line for text it cannot read.
bool VMAsm_Assemble(const std::string& text, VMAsmProgram* program, std::string* error);

// The string table that push.s operands index, as the interpreter reads it:
// an offset for each text, then at each offset its length, its bytes and a
// terminator.
std::vector<uint8_t> VMAsm_StringTable(const std::vector<std::string>& texts);
