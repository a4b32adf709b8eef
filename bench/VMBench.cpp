// The interpreter against Lua 5.4 on programs written for both: a loop
// summing 10M numbers (its bound a constant, and held in a local),
// recursive fib(27) (its results returned at once, and kept in locals), a
// plain recursion 10^4 and 10^5 calls deep, a 100k-character string built one character at a time, 1M method calls on a
// struct, 100 passes over a table of 10k structs, a 100 x 100 matrix product
// over arrays of row arrays, strings made with chr, ord, string_char_at and
// string_copy into an array, an insertion sort of 2,000 reals, binary trees
// of depth 14 built and walked, and 1M updates of variables of self, an
// instance; and shapes of game code: digits and products by div and mod,
// a table of booleans filled by appends then read and cleared, rows of
// different lengths summed with array_length in both loop conditions, trees
// of structs built and walked by recursion, scripts of five and six
// arguments with local temporaries, swaps in a small array of reals at
// computed indices, a loop of mathematics builtins, a text parsed character
// by character into words built by +, and a text of wide characters walked
// character by character at two lengths (the longer one 16 times the other,
// walked a sixteenth as often, so a linear walk takes as long); and shapes
// where arrays grow large or change often: a million flags appended, struck
// out at strides and counted, elimination over an array of rows written by
// m[i][j] = ... and again by compound assignments that evaluate the row
// once (m[i][j] -= ...), a search of a grid with an array as its queue, and loops
// that make and drop a struct and an array each turn (timed with the
// collection after each run on both sides, as a frame ends with the
// collector's step). Each program runs once without the fast loop first and
// must leave the same result. Each BM_VM_* runs beside its BM_Lua_* twin;
// after the runs the median CPU time of each pair is printed with its ratio
// and the goal, 1.5 times Lua's time, the longer walk's cost per walk as a
// multiple of the shorter one's (16 at most for a linear walk), and the
// deeper recursion's cost as a multiple of the shallower one's beside Lua's
// (15 at most).
#include <benchmark/benchmark.h>

#include <lua.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Files/Code/Arguments.h"
#include "Files/Code/Code.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/GC/GC.h"
#include "Files/Code/JS/JSRuntime.h"
#include "Files/Code/VM/VM.h"
#include "Files/Code/Value/Array.h"
#include "Files/Code/Value/Method.h"
#include "Files/Code/Value/RValue.h"
#include "Files/Code/Value/ScriptRef.h"
#include "Files/Code/Variable/Variable_BuiltIn.h"
#include "Files/Code/Variable/Variable_Global.h"
#include "Files/Code/Variable/Variable_Names.h"
#include "Files/Function/Math/Math_Rows.h"
#include "Files/Object/Instance.h"
#include "Files/Script/Script.h"
#include "Files/Variable/Variable_Rows.h"
#include "Platform/MemoryManager.h"
#include "tools/vmasm/VMAssembler.h"

namespace {

constexpr double kGoal = 1.5;

// Locals 1 (sum) and 2 (i), in the locals object's slot array.
const char* kSumLoop = R"(
    push.d 0
    conv.d.v
    pop.v.v -7 1
    push.d 0
    conv.d.v
    pop.v.v -7 2
loop:
    pushl 2
    push.d 10000000
    set.d.v 1
    bf done
    pushl 1
    pushl 2
    add.v.v
    pop.v.v -7 1
    pushl 2
    push.d 1
    add.d.v
    pop.v.v -7 2
    b loop
done:
    pushl 1
    ret.v
)";

// Script 0: fib(n) with its argument in slot 0.
const char* kFib = R"(
    push.v -13 0
    push.d 2
    set.d.v 1
    bf recurse
    push.v -13 0
    ret.v
recurse:
    push.v -13 0
    push.d 1
    sub.d.v
    call 100000 1
    push.v -13 0
    push.d 2
    sub.d.v
    call 100000 1
    add.v.v
    ret.v
)";

const char* kFibMain = "push.d 27\nconv.d.v\ncall 100000 1\nret.v";

// Script 9: depth(n) = n < 1 ? 0 : depth(n - 1) + 1, a recursion as deep as n.
const char* kDepth = R"(
    push.v -13 0
    push.d 1
    set.d.v 1
    bf recurse
    push.d 0
    conv.d.v
    ret.v
recurse:
    push.v -13 0
    push.d 1
    sub.d.v
    call 100009 1
    push.d 1
    add.d.v
    ret.v
)";

// depth(n) run from the top.
std::string DepthMain(int n)
{
    return "push.d " + std::to_string(n) + "\nconv.d.v\ncall 100009 1\nret.v";
}

// Called from the chunk, as the interpreter's runs call theirs: Lua keeps
// the stack an earlier run grew, where each run of the interpreter starts
// from its 32 KiB block.
std::string DepthLua(int n)
{
    return "local function depth(n) if n < 1 then return 0 end return depth(n - 1) + 1 end return depth(" +
        std::to_string(n) + ")";
}

// Locals 1 (s) and 2 (i).
const char* kStringBuild = R"(
    push.s ""
    conv.s.v
    pop.v.v -7 1
    push.d 0
    conv.d.v
    pop.v.v -7 2
loop:
    pushl 2
    push.d 100000
    set.d.v 1
    bf done
    pushl 1
    push.s "x"
    conv.s.v
    add.v.v
    pop.v.v -7 1
    pushl 2
    push.d 1
    add.d.v
    pop.v.v -7 2
    b loop
done:
    pushl 1
    ret.v
)";

// Script 1: add(n) on self: self.total += n; returns self.total. Members
// 100010 (total) and 100011 (add).
const char* kAdd = R"(
    push.v -1 100010
    push.v -13 0
    add.v.v
    pop.v.v -1 100010
    push.v -1 100010
    ret.v
)";

// Locals 1 (f), 2 (i) and 3 (sum): f = method(abs), then sum += f(i) for i
// below 1M, each a callv of a builtin method.
const char* kBuiltinMethodCall = R"(
    call bench_builtin_method 0
    pop.v.v -7 1
    push.d 0
    conv.d.v
    pop.v.v -7 2
    push.d 0
    conv.d.v
    pop.v.v -7 3
loop:
    pushl 2
    push.d 1000000
    set.d.v 1
    bf done
    pushl 3
    pushl 2
    call @@This@@ 0
    pushl 1
    callv 1
    add.v.v
    pop.v.v -7 3
    pushl 2
    push.d 1
    add.d.v
    pop.v.v -7 2
    b loop
done:
    pushl 3
    ret.v
)";

// Locals 1 (c) and 2 (i): c = {total: 0, add: method(script 1)}, then
// c.add(i) for i below 1M.
const char* kMethodCall = R"(
    call @@NewObject@@ 0
    pop.v.v -7 1
    push.d 0
    conv.d.v
    pushl 1
    pop.v.v -9 100010
    push.d 100001
    conv.d.v
    call bench_method 1
    pushl 1
    pop.v.v -9 100011
    push.d 0
    conv.d.v
    pop.v.v -7 2
loop:
    pushl 2
    push.d 1000000
    set.d.v 1
    bf done
    pushl 2
    pushl 1
    pushl 1
    push.v -9 100011
    callv 1
    popz.v
    pushl 2
    push.d 1
    add.d.v
    pop.v.v -7 2
    b loop
done:
    pushl 1
    push.v -9 100010
    ret.v
)";

// Locals 1 (points), 2 (i), 3 (sum), 4 (k), 5 (p); members 100012 (x) and
// 100013 (y). points[i] = {x: i, y: 2i} for i below 10k, then 100 passes
// adding p.x + p.y of every point.
const char* kStructTable = R"(
    call @@NewLXLArray@@ 0
    pop.v.v -7 1
    push.d 0
    conv.d.v
    pop.v.v -7 2
fill:
    pushl 2
    push.d 10000
    set.d.v 1
    bf filled
    call @@NewObject@@ 0
    pop.v.v -7 5
    pushl 2
    pushl 5
    pop.v.v -9 100012
    pushl 2
    push.d 2
    mul.d.v
    pushl 5
    pop.v.v -9 100013
    pushl 5
    pushl 2
    conv.v.i
    pop.v.v -7 1 idx
    pushl 2
    push.d 1
    add.d.v
    pop.v.v -7 2
    b fill
filled:
    push.d 0
    conv.d.v
    pop.v.v -7 3
    push.d 0
    conv.d.v
    pop.v.v -7 4
outer:
    pushl 4
    push.d 100
    set.d.v 1
    bf done
    push.d 0
    conv.d.v
    pop.v.v -7 2
inner:
    pushl 2
    push.d 10000
    set.d.v 1
    bf next
    pushl 2
    conv.v.i
    push.v -7 1 idx
    pop.v.v -7 5
    pushl 3
    pushl 5
    push.v -9 100012
    add.v.v
    pushl 5
    push.v -9 100013
    add.v.v
    pop.v.v -7 3
    pushl 2
    push.d 1
    add.d.v
    pop.v.v -7 2
    b inner
next:
    pushl 4
    push.d 1
    add.d.v
    pop.v.v -7 4
    b outer
done:
    pushl 3
    ret.v
)";

// Locals 1 (sum), 2 (i) and 3 (n, the bound).
const char* kSumLoopLocalBound = R"(
    push.d 0
    conv.d.v
    pop.v.v -7 1
    push.d 0
    conv.d.v
    pop.v.v -7 2
    push.d 10000000
    conv.d.v
    pop.v.v -7 3
loop:
    pushl 2
    pushl 3
    set.v.v 1
    bf done
    pushl 1
    pushl 2
    add.v.v
    pop.v.v -7 1
    pushl 2
    push.d 1
    add.d.v
    pop.v.v -7 2
    b loop
done:
    pushl 1
    ret.v
)";

// Script 2: fib(n) with the two results kept in locals 1 and 2.
const char* kFibLocals = R"(
    push.v -13 0
    push.d 2
    set.d.v 1
    bf recurse
    push.v -13 0
    ret.v
recurse:
    push.v -13 0
    push.d 1
    sub.d.v
    call 100002 1
    pop.v.v -7 1
    push.v -13 0
    push.d 2
    sub.d.v
    call 100002 1
    pop.v.v -7 2
    pushl 1
    pushl 2
    add.v.v
    ret.v
)";

const char* kFibLocalsMain = "push.d 27\nconv.d.v\ncall 100002 1\nret.v";

// Locals 1 (a), 2 (b), 3 (c), 4 (i), 5 (j), 6 (k), 7 (sum) and 8 (row):
// a[i][j] = i + j and b[i][j] = i - j, c = a * b, and the sum of c.
const char* kMatrixProduct = R"(
    call @@NewLXLArray@@ 0
    pop.v.v -7 1
    call @@NewLXLArray@@ 0
    pop.v.v -7 2
    call @@NewLXLArray@@ 0
    pop.v.v -7 3
    push.d 0
    conv.d.v
    pop.v.v -7 4
fillRows:
    pushl 4
    push.d 100
    set.d.v 1
    bf multiply
    call @@NewLXLArray@@ 0
    pop.v.v -7 8
    call @@NewLXLArray@@ 0
    pop.v.v -7 7
    push.d 0
    conv.d.v
    pop.v.v -7 5
fillColumns:
    pushl 5
    push.d 100
    set.d.v 1
    bf filled
    pushl 4
    pushl 5
    add.v.v
    pushl 5
    conv.v.i
    pop.v.v -7 8 idx
    pushl 4
    pushl 5
    sub.v.v
    pushl 5
    conv.v.i
    pop.v.v -7 7 idx
    pushl 5
    push.d 1
    add.d.v
    pop.v.v -7 5
    b fillColumns
filled:
    pushl 8
    pushl 4
    conv.v.i
    pop.v.v -7 1 idx
    pushl 7
    pushl 4
    conv.v.i
    pop.v.v -7 2 idx
    pushl 4
    push.d 1
    add.d.v
    pop.v.v -7 4
    b fillRows
multiply:
    push.d 0
    conv.d.v
    pop.v.v -7 4
rows:
    pushl 4
    push.d 100
    set.d.v 1
    bf total
    call @@NewLXLArray@@ 0
    pop.v.v -7 8
    push.d 0
    conv.d.v
    pop.v.v -7 5
columns:
    pushl 5
    push.d 100
    set.d.v 1
    bf rowDone
    push.d 0
    conv.d.v
    pop.v.v -7 7
    push.d 0
    conv.d.v
    pop.v.v -7 6
inner:
    pushl 6
    push.d 100
    set.d.v 1
    bf cellDone
    pushl 7
    pushl 4
    conv.v.i
    push.v -7 1 idx
    pushl 6
    conv.v.i
    pushaf
    pushl 6
    conv.v.i
    push.v -7 2 idx
    pushl 5
    conv.v.i
    pushaf
    mul.v.v
    add.v.v
    pop.v.v -7 7
    pushl 6
    push.d 1
    add.d.v
    pop.v.v -7 6
    b inner
cellDone:
    pushl 7
    pushl 5
    conv.v.i
    pop.v.v -7 8 idx
    pushl 5
    push.d 1
    add.d.v
    pop.v.v -7 5
    b columns
rowDone:
    pushl 8
    pushl 4
    conv.v.i
    pop.v.v -7 3 idx
    pushl 4
    push.d 1
    add.d.v
    pop.v.v -7 4
    b rows
total:
    push.d 0
    conv.d.v
    pop.v.v -7 7
    push.d 0
    conv.d.v
    pop.v.v -7 4
sumRows:
    pushl 4
    push.d 100
    set.d.v 1
    bf done
    push.d 0
    conv.d.v
    pop.v.v -7 5
sumColumns:
    pushl 5
    push.d 100
    set.d.v 1
    bf sumNext
    pushl 7
    pushl 4
    conv.v.i
    push.v -7 3 idx
    pushl 5
    conv.v.i
    pushaf
    add.v.v
    pop.v.v -7 7
    pushl 5
    push.d 1
    add.d.v
    pop.v.v -7 5
    b sumColumns
sumNext:
    pushl 4
    push.d 1
    add.d.v
    pop.v.v -7 4
    b sumRows
done:
    pushl 7
    ret.v
)";

// Locals 1 (list), 2 (i), 3 (s) and 4 (total): for i below 100k,
// s = string_copy("abcdefghij", i mod 5 + 1, 3) + chr(65 + i mod 26) goes
// to list[i], and total adds ord(string_char_at(s, 4)).
const char* kStringOps = R"(
    call @@NewLXLArray@@ 0
    pop.v.v -7 1
    push.d 0
    conv.d.v
    pop.v.v -7 2
    push.d 0
    conv.d.v
    pop.v.v -7 4
loop:
    pushl 2
    push.d 100000
    set.d.v 1
    bf done
    push.d 3
    conv.d.v
    pushl 2
    push.d 5
    mod.d.v
    push.d 1
    add.d.v
    push.s "abcdefghij"
    conv.s.v
    call string_copy 3
    pushl 2
    push.d 26
    mod.d.v
    push.d 65
    add.d.v
    call chr 1
    add.v.v
    pop.v.v -7 3
    pushl 3
    pushl 2
    conv.v.i
    pop.v.v -7 1 idx
    pushl 4
    push.d 4
    conv.d.v
    pushl 3
    call string_char_at 2
    call ord 1
    add.v.v
    pop.v.v -7 4
    pushl 2
    push.d 1
    add.d.v
    pop.v.v -7 2
    b loop
done:
    pushl 4
    ret.v
)";

// Locals 1 (a), 2 (i), 3 (j), 4 (key), 5 (x) and 6 (sum): 2,000 reals from
// x = x * 16807 mod 2147483647, sorted by insertion, and the sum of
// a[k] * k.
const char* kInsertionSort = R"(
    call @@NewLXLArray@@ 0
    pop.v.v -7 1
    push.d 12345
    conv.d.v
    pop.v.v -7 5
    push.d 0
    conv.d.v
    pop.v.v -7 2
fill:
    pushl 2
    push.d 2000
    set.d.v 1
    bf sort
    pushl 5
    push.d 16807
    mul.d.v
    push.d 2147483647
    mod.d.v
    pop.v.v -7 5
    pushl 5
    pushl 2
    conv.v.i
    pop.v.v -7 1 idx
    pushl 2
    push.d 1
    add.d.v
    pop.v.v -7 2
    b fill
sort:
    push.d 1
    conv.d.v
    pop.v.v -7 2
outer:
    pushl 2
    push.d 2000
    set.d.v 1
    bf sum
    pushl 2
    conv.v.i
    push.v -7 1 idx
    pop.v.v -7 4
    pushl 2
    push.d 1
    sub.d.v
    pop.v.v -7 3
inner:
    pushl 3
    push.d 0
    set.d.v 5
    bf place
    pushl 3
    conv.v.i
    push.v -7 1 idx
    pushl 4
    set.v.v 6
    bf place
    pushl 3
    conv.v.i
    push.v -7 1 idx
    pushl 3
    push.d 1
    add.d.v
    conv.v.i
    pop.v.v -7 1 idx
    pushl 3
    push.d 1
    sub.d.v
    pop.v.v -7 3
    b inner
place:
    pushl 4
    pushl 3
    push.d 1
    add.d.v
    conv.v.i
    pop.v.v -7 1 idx
    pushl 2
    push.d 1
    add.d.v
    pop.v.v -7 2
    b outer
sum:
    push.d 0
    conv.d.v
    pop.v.v -7 6
    push.d 0
    conv.d.v
    pop.v.v -7 2
sumLoop:
    pushl 2
    push.d 2000
    set.d.v 1
    bf done
    pushl 6
    pushl 2
    conv.v.i
    push.v -7 1 idx
    pushl 2
    mul.v.v
    add.v.v
    pop.v.v -7 6
    pushl 2
    push.d 1
    add.d.v
    pop.v.v -7 2
    b sumLoop
done:
    pushl 6
    ret.v
)";

// Script 3: make(d), a struct with members 100014 (left) and 100015
// (right) made by make(d - 1) while d > 0; local 1 holds it.
const char* kMakeTree = R"(
    call @@NewObject@@ 0
    pop.v.v -7 1
    push.v -13 0
    push.d 0
    set.d.v 6
    bf leaf
    push.v -13 0
    push.d 1
    sub.d.v
    call 100003 1
    pushl 1
    pop.v.v -9 100014
    push.v -13 0
    push.d 1
    sub.d.v
    call 100003 1
    pushl 1
    pop.v.v -9 100015
leaf:
    pushl 1
    ret.v
)";

// Script 4: check(t, d), the count of t's nodes: 1 at depth 0, else 1 plus
// the counts of its two subtrees at d - 1.
const char* kCheckTree = R"(
    push.v -13 1
    push.d 0
    set.d.v 6
    bt inner
    push.d 1
    conv.d.v
    ret.v
inner:
    push.v -13 1
    push.d 1
    sub.d.v
    push.v -13 0
    push.v -9 100014
    call 100004 2
    push.v -13 1
    push.d 1
    sub.d.v
    push.v -13 0
    push.v -9 100015
    call 100004 2
    add.v.v
    push.d 1
    add.d.v
    ret.v
)";

// Local 1 (i); variables 100016 (total) and 100017 (step) of self, an
// instance: total += step for i below 1M.
const char* kInstanceSelf = R"(
    push.d 0
    conv.d.v
    pop.v.v -1 100016
    push.d 3
    conv.d.v
    pop.v.v -1 100017
    push.d 0
    conv.d.v
    pop.v.v -7 1
loop:
    pushl 1
    push.d 1000000
    set.d.v 1
    bf done
    push.v -1 100016
    push.v -1 100017
    add.v.v
    pop.v.v -1 100016
    pushl 1
    push.d 1
    add.d.v
    pop.v.v -7 1
    b loop
done:
    push.v -1 100016
    ret.v
)";

// Local 1 (the tree).
const char* kBinaryTrees = R"(
    push.d 14
    conv.d.v
    call 100003 1
    pop.v.v -7 1
    push.d 14
    conv.d.v
    pushl 1
    call 100004 2
    ret.v
)";

// Locals 1 (total), 2 (i) and 3 (n): for i below 300k, the digits of
// n = 7i + 3 summed by mod and div by an integer 10, and (i mod 7) times
// (i div 1000) by real divisors.
const char* kDivMod = R"(
    push.d 0
    conv.d.v
    pop.v.v -7 1
    push.d 0
    conv.d.v
    pop.v.v -7 2
loop:
    pushl 2
    push.d 300000
    set.d.v 1
    bf done
    pushl 2
    push.d 7
    mul.d.v
    push.d 3
    add.d.v
    pop.v.v -7 3
digits:
    pushl 3
    push.d 0
    set.d.v 6
    bf next
    pushl 1
    pushl 3
    pushi 10
    mod.i.v
    add.v.v
    pop.v.v -7 1
    pushl 3
    pushi 10
    rem.i.v
    pop.v.v -7 3
    b digits
next:
    pushl 1
    pushl 2
    push.d 7
    mod.d.v
    pushl 2
    push.d 1000
    rem.d.v
    mul.v.v
    add.v.v
    pop.v.v -7 1
    pushl 2
    push.d 1
    add.d.v
    pop.v.v -7 2
    b loop
done:
    pushl 1
    ret.v
)";

// Locals 1 (flags), 2 (i), 3 (count), 4 (j), 5 (pass) and 6 (total): ten
// passes, each appending 20k trues at array_length(flags), striking the
// multiples of each prime still true, counting the primes, then clearing
// every flag by index up to array_length(flags).
const char* kBoolTable = R"(
    push.d 0
    conv.d.v
    pop.v.v -7 6
    push.d 0
    conv.d.v
    pop.v.v -7 5
pass:
    pushl 5
    push.d 10
    set.d.v 1
    bf done
    call @@NewLXLArray@@ 0
    pop.v.v -7 1
    push.d 0
    conv.d.v
    pop.v.v -7 2
fill:
    pushl 2
    push.d 20000
    set.d.v 1
    bf sieve
    push.b 1
    conv.b.v
    pushl 1
    call array_length 1
    conv.v.i
    pop.v.v -7 1 idx
    pushl 2
    push.d 1
    add.d.v
    pop.v.v -7 2
    b fill
sieve:
    push.d 0
    conv.d.v
    pop.v.v -7 3
    push.d 2
    conv.d.v
    pop.v.v -7 2
scan:
    pushl 2
    push.d 20000
    set.d.v 1
    bf clear
    pushl 2
    conv.v.i
    push.v -7 1 idx
    conv.v.b
    bf scanNext
    pushl 3
    push.d 1
    add.d.v
    pop.v.v -7 3
    pushl 2
    pushl 2
    mul.v.v
    pop.v.v -7 4
mark:
    pushl 4
    push.d 20000
    set.d.v 1
    bf scanNext
    push.b 0
    conv.b.v
    pushl 4
    conv.v.i
    pop.v.v -7 1 idx
    pushl 4
    pushl 2
    add.v.v
    pop.v.v -7 4
    b mark
scanNext:
    pushl 2
    push.d 1
    add.d.v
    pop.v.v -7 2
    b scan
clear:
    push.d 0
    conv.d.v
    pop.v.v -7 2
clearLoop:
    pushl 2
    pushl 1
    call array_length 1
    set.v.v 1
    bf passDone
    push.b 0
    conv.b.v
    pushl 2
    conv.v.i
    pop.v.v -7 1 idx
    pushl 2
    push.d 1
    add.d.v
    pop.v.v -7 2
    b clearLoop
passDone:
    pushl 6
    pushl 3
    add.v.v
    pop.v.v -7 6
    pushl 5
    push.d 1
    add.d.v
    pop.v.v -7 5
    b pass
done:
    pushl 6
    ret.v
)";

// Locals 1 (rows), 2 (i), 3 (j), 4 (row), 5 (sum) and 6 (pass): 1,000 rows,
// row i of (7i mod 50) + 1 cells holding i + j, then 100 passes summing
// every cell with array_length in both loops' conditions.
const char* kRaggedRows = R"(
    call @@NewLXLArray@@ 0
    pop.v.v -7 1
    push.d 0
    conv.d.v
    pop.v.v -7 2
build:
    pushl 2
    push.d 1000
    set.d.v 1
    bf built
    call @@NewLXLArray@@ 0
    pop.v.v -7 4
    push.d 0
    conv.d.v
    pop.v.v -7 3
cells:
    pushl 3
    pushl 2
    push.d 7
    mul.d.v
    push.d 50
    mod.d.v
    push.d 1
    add.d.v
    set.v.v 1
    bf rowBuilt
    pushl 2
    pushl 3
    add.v.v
    pushl 3
    conv.v.i
    pop.v.v -7 4 idx
    pushl 3
    push.d 1
    add.d.v
    pop.v.v -7 3
    b cells
rowBuilt:
    pushl 4
    pushl 2
    conv.v.i
    pop.v.v -7 1 idx
    pushl 2
    push.d 1
    add.d.v
    pop.v.v -7 2
    b build
built:
    push.d 0
    conv.d.v
    pop.v.v -7 5
    push.d 0
    conv.d.v
    pop.v.v -7 6
passes:
    pushl 6
    push.d 100
    set.d.v 1
    bf done
    push.d 0
    conv.d.v
    pop.v.v -7 2
rowsLoop:
    pushl 2
    pushl 1
    call array_length 1
    set.v.v 1
    bf passDone
    push.d 0
    conv.d.v
    pop.v.v -7 3
columns:
    pushl 3
    pushl 2
    conv.v.i
    push.v -7 1 idx
    call array_length 1
    set.v.v 1
    bf rowDone
    pushl 5
    pushl 2
    conv.v.i
    push.v -7 1 idx
    pushl 3
    conv.v.i
    pushaf
    add.v.v
    pop.v.v -7 5
    pushl 3
    push.d 1
    add.d.v
    pop.v.v -7 3
    b columns
rowDone:
    pushl 2
    push.d 1
    add.d.v
    pop.v.v -7 2
    b rowsLoop
passDone:
    pushl 6
    push.d 1
    add.d.v
    pop.v.v -7 6
    b passes
done:
    pushl 5
    ret.v
)";

// Script 5: grow(depth, seed), a struct with members 100030 (value, seed
// mod 100) and 100031 (kids): below depth 0 no kids, else seed mod 3 + 1 of
// them, grow(depth - 1, (31 seed + k) mod 1000) for each k. Locals 1
// (node), 2 (kids), 3 (k) and 4 (n).
const char* kGrowTree = R"(
    call @@NewObject@@ 0
    pop.v.v -7 1
    push.v -13 1
    push.d 100
    mod.d.v
    pushl 1
    pop.v.v -9 100030
    call @@NewLXLArray@@ 0
    pop.v.v -7 2
    push.v -13 0
    push.d 0
    set.d.v 6
    bf leaf
    push.v -13 1
    push.d 3
    mod.d.v
    push.d 1
    add.d.v
    pop.v.v -7 4
    push.d 0
    conv.d.v
    pop.v.v -7 3
kids:
    pushl 3
    pushl 4
    set.v.v 1
    bf leaf
    push.v -13 1
    push.d 31
    mul.d.v
    pushl 3
    add.v.v
    push.d 1000
    mod.d.v
    push.v -13 0
    push.d 1
    sub.d.v
    call 100005 2
    pushl 3
    conv.v.i
    pop.v.v -7 2 idx
    pushl 3
    push.d 1
    add.d.v
    pop.v.v -7 3
    b kids
leaf:
    pushl 2
    pushl 1
    pop.v.v -9 100031
    pushl 1
    ret.v
)";

// Script 6: walk(node), the sum of the values of node and its subtrees.
// Locals 1 (total), 2 (k) and 3 (kids).
const char* kWalkTree = R"(
    push.v -13 0
    push.v -9 100030
    pop.v.v -7 1
    push.v -13 0
    push.v -9 100031
    pop.v.v -7 3
    push.d 0
    conv.d.v
    pop.v.v -7 2
loop:
    pushl 2
    pushl 3
    call array_length 1
    set.v.v 1
    bf done
    pushl 1
    pushl 2
    conv.v.i
    push.v -7 3 idx
    call 100006 1
    add.v.v
    pop.v.v -7 1
    pushl 2
    push.d 1
    add.d.v
    pop.v.v -7 2
    b loop
done:
    pushl 1
    ret.v
)";

// Locals 1 (total) and 2 (p): walk(grow(11, p + 1)) summed for p below 4.
const char* kStructTrees = R"(
    push.d 0
    conv.d.v
    pop.v.v -7 1
    push.d 0
    conv.d.v
    pop.v.v -7 2
loop:
    pushl 2
    push.d 4
    set.d.v 1
    bf done
    pushl 1
    pushl 2
    push.d 1
    add.d.v
    push.d 11
    conv.d.v
    call 100005 2
    call 100006 1
    add.v.v
    pop.v.v -7 1
    pushl 2
    push.d 1
    add.d.v
    pop.v.v -7 2
    b loop
done:
    pushl 1
    ret.v
)";

// Script 7: blend(a, b, c, d, e) = (t1 + t2) * 0.25 + c with t1 = a * b - c
// and t2 = (d + e) * 0.5. Locals 1 (t1), 2 (t2) and 3 (t3).
const char* kBlend = R"(
    push.v -13 0
    push.v -13 1
    mul.v.v
    push.v -13 2
    sub.v.v
    pop.v.v -7 1
    push.v -13 3
    push.v -13 4
    add.v.v
    push.d 0.5
    mul.d.v
    pop.v.v -7 2
    pushl 1
    pushl 2
    add.v.v
    pop.v.v -7 3
    pushl 3
    push.d 0.25
    mul.d.v
    push.v -13 2
    add.v.v
    ret.v
)";

// Script 8: overlap(x1, w1, x2, w2, y1, y2): the overlap of [x1, x1 + w1]
// and [x2, x2 + w2], 0 when none, plus (y1 - y2) / 8. Locals 1 (lo), 2 (hi)
// and 3 (d).
const char* kOverlap = R"(
    push.v -13 0
    pop.v.v -7 1
    push.v -13 2
    push.v -13 0
    set.v.v 6
    bf low
    push.v -13 2
    pop.v.v -7 1
low:
    push.v -13 0
    push.v -13 1
    add.v.v
    pop.v.v -7 2
    push.v -13 2
    push.v -13 3
    add.v.v
    pushl 2
    set.v.v 1
    bf high
    push.v -13 2
    push.v -13 3
    add.v.v
    pop.v.v -7 2
high:
    pushl 2
    pushl 1
    sub.v.v
    pop.v.v -7 3
    pushl 3
    push.d 0
    set.d.v 1
    bf positive
    push.d 0
    conv.d.v
    pop.v.v -7 3
positive:
    pushl 3
    push.v -13 4
    push.v -13 5
    sub.v.v
    push.d 0.125
    mul.d.v
    add.v.v
    ret.v
)";

// Locals 1 (acc) and 2 (i): acc += blend(i, 0.5, 3, i / 4, 7) +
// overlap(i mod 50, 10, 25, 20, i / 2, 3) for i below 200k.
const char* kScriptArgs = R"(
    push.d 0
    conv.d.v
    pop.v.v -7 1
    push.d 0
    conv.d.v
    pop.v.v -7 2
loop:
    pushl 2
    push.d 200000
    set.d.v 1
    bf done
    pushl 1
    push.d 7
    conv.d.v
    pushl 2
    push.d 0.25
    mul.d.v
    push.d 3
    conv.d.v
    push.d 0.5
    conv.d.v
    pushl 2
    call 100007 5
    push.d 3
    conv.d.v
    pushl 2
    push.d 0.5
    mul.d.v
    push.d 20
    conv.d.v
    push.d 25
    conv.d.v
    push.d 10
    conv.d.v
    pushl 2
    push.d 50
    mod.d.v
    call 100008 6
    add.v.v
    add.v.v
    pop.v.v -7 1
    pushl 2
    push.d 1
    add.d.v
    pop.v.v -7 2
    b loop
done:
    pushl 1
    ret.v
)";

// Locals 1 (a), 2 (k), 3 (i), 4 (j), 5 (tmp), 6 (acc) and 7 (x): 64 reals
// k / 2, then 400k swaps of a[k mod 64] and a[(13k + 7) mod 64], the second
// scaled and shifted by x, x halved towards 1/4, and acc adding
// a[(i + j) mod 64].
const char* kArraySwaps = R"(
    call @@NewLXLArray@@ 0
    pop.v.v -7 1
    push.d 0
    conv.d.v
    pop.v.v -7 2
fill:
    pushl 2
    push.d 64
    set.d.v 1
    bf filled
    pushl 2
    push.d 0.5
    mul.d.v
    pushl 2
    conv.v.i
    pop.v.v -7 1 idx
    pushl 2
    push.d 1
    add.d.v
    pop.v.v -7 2
    b fill
filled:
    push.d 0
    conv.d.v
    pop.v.v -7 6
    push.d 0.25
    conv.d.v
    pop.v.v -7 7
    push.d 0
    conv.d.v
    pop.v.v -7 2
loop:
    pushl 2
    push.d 400000
    set.d.v 1
    bf done
    pushl 2
    push.d 64
    mod.d.v
    pop.v.v -7 3
    pushl 2
    push.d 13
    mul.d.v
    push.d 7
    add.d.v
    push.d 64
    mod.d.v
    pop.v.v -7 4
    pushl 3
    conv.v.i
    push.v -7 1 idx
    pop.v.v -7 5
    pushl 4
    conv.v.i
    push.v -7 1 idx
    pushl 3
    conv.v.i
    pop.v.v -7 1 idx
    pushl 5
    push.d 0.75
    mul.d.v
    pushl 7
    add.v.v
    pushl 4
    conv.v.i
    pop.v.v -7 1 idx
    pushl 7
    push.d 0.5
    mul.d.v
    push.d 0.125
    add.d.v
    pop.v.v -7 7
    pushl 6
    pushl 3
    pushl 4
    add.v.v
    push.d 64
    mod.d.v
    conv.v.i
    push.v -7 1 idx
    add.v.v
    pop.v.v -7 6
    pushl 2
    push.d 1
    add.d.v
    pop.v.v -7 2
    b loop
done:
    pushl 6
    ret.v
)";

// Locals 1 (i), 2 (s) and 3 (x): for i below 200k, x = 0.37 i and s adds
// floor(sqrt(i)), abs(i mod 7 - 3), min(x, 50), max(x mod 10, 2) and
// clamp(x mod 13, 2, 9).
const char* kBuiltinLoop = R"(
    push.d 0
    conv.d.v
    pop.v.v -7 1
    push.d 0
    conv.d.v
    pop.v.v -7 2
loop:
    pushl 1
    push.d 200000
    set.d.v 1
    bf done
    pushl 1
    push.d 0.37
    mul.d.v
    pop.v.v -7 3
    pushl 2
    pushl 1
    call sqrt 1
    call floor 1
    add.v.v
    pushl 1
    push.d 7
    mod.d.v
    push.d 3
    sub.d.v
    call abs 1
    add.v.v
    push.d 50
    conv.d.v
    pushl 3
    call min 2
    add.v.v
    push.d 2
    conv.d.v
    pushl 3
    push.d 10
    mod.d.v
    call max 2
    add.v.v
    push.d 9
    conv.d.v
    push.d 2
    conv.d.v
    pushl 3
    push.d 13
    mod.d.v
    call clamp 3
    add.v.v
    pop.v.v -7 2
    pushl 1
    push.d 1
    add.d.v
    pop.v.v -7 1
    b loop
done:
    pushl 2
    ret.v
)";

// Locals 1 (text), 2 (n), 3 (i), 4 (word), 5 (c), 6 (o), 7 (count), 8
// (total) and 9 (pass): a text of 980 ASCII characters parsed 200 times,
// character by character with string_char_at and ord, into words built by
// +; each word counts and adds its length, each letter its code.
const char* kTextParse = R"(
    push.d 14
    conv.d.v
    push.s "alpha beta gamma delta, epsilon zeta eta theta; iota kappa lambda mu. "
    conv.s.v
    call string_repeat 2
    pop.v.v -7 1
    pushl 1
    call string_length 1
    pop.v.v -7 2
    push.d 0
    conv.d.v
    pop.v.v -7 7
    push.d 0
    conv.d.v
    pop.v.v -7 8
    push.d 0
    conv.d.v
    pop.v.v -7 9
passes:
    pushl 9
    push.d 200
    set.d.v 1
    bf done
    push.s ""
    conv.s.v
    pop.v.v -7 4
    push.d 1
    conv.d.v
    pop.v.v -7 3
chars:
    pushl 3
    pushl 2
    set.v.v 2
    bf passDone
    pushl 3
    pushl 1
    call string_char_at 2
    pop.v.v -7 5
    pushl 5
    call ord 1
    pop.v.v -7 6
    pushl 6
    push.d 97
    set.d.v 5
    bf separator
    pushl 4
    pushl 5
    add.v.v
    pop.v.v -7 4
    pushl 8
    pushl 6
    add.v.v
    pop.v.v -7 8
    b next
separator:
    pushl 4
    push.s ""
    conv.s.v
    set.v.v 4
    bf next
    pushl 7
    push.d 1
    add.d.v
    pop.v.v -7 7
    pushl 4
    call string_length 1
    pushl 8
    add.v.v
    pop.v.v -7 8
    push.s ""
    conv.s.v
    pop.v.v -7 4
next:
    pushl 3
    push.d 1
    add.d.v
    pop.v.v -7 3
    b chars
passDone:
    pushl 9
    push.d 1
    add.d.v
    pop.v.v -7 9
    b passes
done:
    pushl 8
    pushl 7
    add.v.v
    ret.v
)";

const char* const kTextParseBase = "alpha beta gamma delta, epsilon zeta eta theta; iota kappa lambda mu. ";

// A text of two-, three- and four-byte characters among ASCII ones.
const char* const kWideText = "Grüße aus Köln: café, naïve façade — 東京 and São Paulo 🙂 ";

// Locals 1 (text), 2 (n), 3 (i), 4 (sum) and 5 (pass): kWideText repeated
// repeats times, walked passes times with string_char_at and ord, summing
// the codes.
std::string TextWalkProgram(int repeats, int passes)
{
    return R"(
    push.d )" +
        std::to_string(repeats) + R"(
    conv.d.v
    push.s ")" +
        kWideText + R"("
    conv.s.v
    call string_repeat 2
    pop.v.v -7 1
    pushl 1
    call string_length 1
    pop.v.v -7 2
    push.d 0
    conv.d.v
    pop.v.v -7 4
    push.d 0
    conv.d.v
    pop.v.v -7 5
passes:
    pushl 5
    push.d )" +
        std::to_string(passes) + R"(
    set.d.v 1
    bf done
    push.d 1
    conv.d.v
    pop.v.v -7 3
chars:
    pushl 3
    pushl 2
    set.v.v 2
    bf passDone
    pushl 3
    pushl 1
    call string_char_at 2
    call ord 1
    pushl 4
    add.v.v
    pop.v.v -7 4
    pushl 3
    push.d 1
    add.d.v
    pop.v.v -7 3
    b chars
passDone:
    pushl 5
    push.d 1
    add.d.v
    pop.v.v -7 5
    b passes
done:
    pushl 4
    ret.v
)";
}

// The walk's shapes: the same characters in all, over a text of 18 copies
// (1,008 characters) and one 16 times longer.
constexpr int kWalkRepeats = 18;
constexpr int kWalkPasses = 64;

std::vector<std::string> g_Texts;
std::vector<uint8_t> g_Strings;
std::vector<uint8_t> g_Scripts;

// Locals 1 (flags), 2 (i), 3 (j) and 4 (count): a million trues appended
// by index, the multiples of each i with i * i below a million struck out
// while flags[i] holds, and the trues from 2 on counted.
const char* kSieve = R"(
    call @@NewLXLArray@@ 0
    pop.v.v -7 1
    push.d 0
    conv.d.v
    pop.v.v -7 2
fill:
    pushl 2
    push.d 1000000
    set.d.v 1
    bf strike
    push.b 1
    conv.b.v
    pushl 2
    conv.v.i
    pop.v.v -7 1 idx
    pushl 2
    push.d 1
    add.d.v
    pop.v.v -7 2
    b fill
strike:
    push.d 2
    conv.d.v
    pop.v.v -7 2
scan:
    pushl 2
    pushl 2
    mul.v.v
    push.d 1000000
    set.d.v 1
    bf count
    pushl 2
    conv.v.i
    push.v -7 1 idx
    conv.v.b
    bf scanNext
    pushl 2
    pushl 2
    mul.v.v
    pop.v.v -7 3
mark:
    pushl 3
    push.d 1000000
    set.d.v 1
    bf scanNext
    push.b 0
    conv.b.v
    pushl 3
    conv.v.i
    pop.v.v -7 1 idx
    pushl 3
    pushl 2
    add.v.v
    pop.v.v -7 3
    b mark
scanNext:
    pushl 2
    push.d 1
    add.d.v
    pop.v.v -7 2
    b scan
count:
    push.d 0
    conv.d.v
    pop.v.v -7 4
    push.d 2
    conv.d.v
    pop.v.v -7 2
countLoop:
    pushl 2
    push.d 1000000
    set.d.v 1
    bf done
    pushl 2
    conv.v.i
    push.v -7 1 idx
    conv.v.b
    bf countNext
    pushl 4
    push.d 1
    add.d.v
    pop.v.v -7 4
countNext:
    pushl 2
    push.d 1
    add.d.v
    pop.v.v -7 2
    b countLoop
done:
    pushl 4
    ret.v
)";

// Locals 1 (m), 2 (i), 3 (j), 4 (k), 5 (f), 6 (pass) and 7 (total): four
// passes over an 80 x 80 array of rows, m[i][j] = (7i + 13j + pass) mod 17
// + 1 with 2,000 more on the diagonal, all written by m[i][j] = ...;
// forward elimination, m[i][j] -= m[i][k] / m[k][k] * m[k][j] for j from
// k; the diagonals summed.
const char* kElimination = R"(
    push.d 0
    conv.d.v
    pop.v.v -7 7
    push.d 0
    conv.d.v
    pop.v.v -7 6
pass:
    pushl 6
    push.d 4
    set.d.v 1
    bf done
    call @@NewLXLArray@@ 0
    pop.v.v -7 1
    push.d 0
    conv.d.v
    pop.v.v -7 2
fillRows:
    pushl 2
    push.d 80
    set.d.v 1
    bf eliminate
    push.d 0
    conv.d.v
    pop.v.v -7 3
fillColumns:
    pushl 3
    push.d 80
    set.d.v 1
    bf fillNext
    pushl 2
    push.d 7
    mul.d.v
    pushl 3
    push.d 13
    mul.d.v
    add.v.v
    pushl 6
    add.v.v
    push.d 17
    mod.d.v
    push.d 1
    add.d.v
    pushl 2
    conv.v.i
    push.v -7 1 write
    pushl 3
    conv.v.i
    popaf
    pushl 3
    push.d 1
    add.d.v
    pop.v.v -7 3
    b fillColumns
fillNext:
    pushl 2
    conv.v.i
    push.v -7 1 idx
    pushl 2
    conv.v.i
    pushaf
    push.d 2000
    add.d.v
    pushl 2
    conv.v.i
    push.v -7 1 write
    pushl 2
    conv.v.i
    popaf
    pushl 2
    push.d 1
    add.d.v
    pop.v.v -7 2
    b fillRows
eliminate:
    push.d 0
    conv.d.v
    pop.v.v -7 4
kLoop:
    pushl 4
    push.d 80
    set.d.v 1
    bf sum
    pushl 4
    push.d 1
    add.d.v
    pop.v.v -7 2
iLoop:
    pushl 2
    push.d 80
    set.d.v 1
    bf kNext
    pushl 2
    conv.v.i
    push.v -7 1 idx
    pushl 4
    conv.v.i
    pushaf
    pushl 4
    conv.v.i
    push.v -7 1 idx
    pushl 4
    conv.v.i
    pushaf
    div.v.v
    pop.v.v -7 5
    pushl 4
    pop.v.v -7 3
jLoop:
    pushl 3
    push.d 80
    set.d.v 1
    bf iNext
    pushl 2
    conv.v.i
    push.v -7 1 idx
    pushl 3
    conv.v.i
    pushaf
    pushl 5
    pushl 4
    conv.v.i
    push.v -7 1 idx
    pushl 3
    conv.v.i
    pushaf
    mul.v.v
    sub.v.v
    pushl 2
    conv.v.i
    push.v -7 1 write
    pushl 3
    conv.v.i
    popaf
    pushl 3
    push.d 1
    add.d.v
    pop.v.v -7 3
    b jLoop
iNext:
    pushl 2
    push.d 1
    add.d.v
    pop.v.v -7 2
    b iLoop
kNext:
    pushl 4
    push.d 1
    add.d.v
    pop.v.v -7 4
    b kLoop
sum:
    push.d 0
    conv.d.v
    pop.v.v -7 2
sumLoop:
    pushl 2
    push.d 80
    set.d.v 1
    bf passDone
    pushl 7
    pushl 2
    conv.v.i
    push.v -7 1 idx
    pushl 2
    conv.v.i
    pushaf
    add.v.v
    pop.v.v -7 7
    pushl 2
    push.d 1
    add.d.v
    pop.v.v -7 2
    b sumLoop
passDone:
    pushl 6
    push.d 1
    add.d.v
    pop.v.v -7 6
    b pass
done:
    pushl 7
    ret.v
)";

// The grid search's shape: a grid of kGridSide x kGridSide cells, walls on
// its border and where (7x + 11y + pass) mod 10 is 0, searched kGridPasses
// times.
constexpr int kGridSide = 160;
constexpr int kGridPasses = 3;

// The search's visit of the neighbour at c + offset: one that is no wall
// and not reached yet gets distance d and joins the queue.
std::string GridVisit(int offset, const char* label)
{
    return "    pushl 6\n    push.d " + std::to_string(offset) +
        "\n    add.d.v\n    pop.v.v -7 8\n"
        "    pushl 8\n    conv.v.i\n    push.v -7 1 idx\n    conv.v.b\n    bt " +
        label + "\n    pushl 8\n    conv.v.i\n    push.v -7 2 idx\n    push.d 0\n    set.d.v 5\n    bt " + label +
        "\n    pushl 7\n    pushl 8\n    conv.v.i\n    pop.v.v -7 2 idx\n"
        "    pushl 8\n    pushl 5\n    conv.v.i\n    pop.v.v -7 3 idx\n"
        "    pushl 5\n    push.d 1\n    add.d.v\n    pop.v.v -7 5\n" +
        label + ":\n";
}

// Locals 1 (walls), 2 (dist), 3 (queue), 4 (head), 5 (tail), 6 (c), 7 (d),
// 8 (n), 9 (x), 10 (y), 11 (total) and 12 (pass): per pass, walls and
// distances (-1) appended cell by cell, the border walled, then a search
// from the cell at (1, 1) with an array as its queue, read at head and
// appended at tail; the distances of all cells summed.
std::string GridSearchProgram()
{
    const std::string side = std::to_string(kGridSide);
    const std::string last = std::to_string(kGridSide - 1);
    const std::string cells = std::to_string(kGridSide * kGridSide);
    const std::string lastRow = std::to_string((kGridSide - 1) * kGridSide);
    return R"(
    push.d 0
    conv.d.v
    pop.v.v -7 11
    push.d 0
    conv.d.v
    pop.v.v -7 12
pass:
    pushl 12
    push.d )" +
        std::to_string(kGridPasses) + R"(
    set.d.v 1
    bf done
    call @@NewLXLArray@@ 0
    pop.v.v -7 1
    call @@NewLXLArray@@ 0
    pop.v.v -7 2
    call @@NewLXLArray@@ 0
    pop.v.v -7 3
    push.d 0
    conv.d.v
    pop.v.v -7 10
fillY:
    pushl 10
    push.d )" +
        side + R"(
    set.d.v 1
    bf border
    push.d 0
    conv.d.v
    pop.v.v -7 9
fillX:
    pushl 9
    push.d )" +
        side + R"(
    set.d.v 1
    bf fillNext
    pushl 9
    push.d 7
    mul.d.v
    pushl 10
    push.d 11
    mul.d.v
    add.v.v
    pushl 12
    add.v.v
    push.d 10
    mod.d.v
    push.d 0
    set.d.v 3
    conv.b.v
    pushl 10
    push.d )" +
        side + R"(
    mul.d.v
    pushl 9
    add.v.v
    conv.v.i
    pop.v.v -7 1 idx
    push.d -1
    conv.d.v
    pushl 10
    push.d )" +
        side + R"(
    mul.d.v
    pushl 9
    add.v.v
    conv.v.i
    pop.v.v -7 2 idx
    pushl 9
    push.d 1
    add.d.v
    pop.v.v -7 9
    b fillX
fillNext:
    pushl 10
    push.d 1
    add.d.v
    pop.v.v -7 10
    b fillY
border:
    push.d 0
    conv.d.v
    pop.v.v -7 9
borderLoop:
    pushl 9
    push.d )" +
        side + R"(
    set.d.v 1
    bf start
    push.b 1
    conv.b.v
    pushl 9
    conv.v.i
    pop.v.v -7 1 idx
    push.b 1
    conv.b.v
    pushl 9
    push.d )" +
        lastRow + R"(
    add.d.v
    conv.v.i
    pop.v.v -7 1 idx
    push.b 1
    conv.b.v
    pushl 9
    push.d )" +
        side + R"(
    mul.d.v
    conv.v.i
    pop.v.v -7 1 idx
    push.b 1
    conv.b.v
    pushl 9
    push.d )" +
        side + R"(
    mul.d.v
    push.d )" +
        last + R"(
    add.d.v
    conv.v.i
    pop.v.v -7 1 idx
    pushl 9
    push.d 1
    add.d.v
    pop.v.v -7 9
    b borderLoop
start:
    push.b 0
    conv.b.v
    push.i )" +
        std::to_string(kGridSide + 1) + R"(
    pop.v.v -7 1 idx
    push.d 0
    conv.d.v
    push.i )" +
        std::to_string(kGridSide + 1) + R"(
    pop.v.v -7 2 idx
    push.d )" +
        std::to_string(kGridSide + 1) + R"(
    conv.d.v
    push.i 0
    pop.v.v -7 3 idx
    push.d 0
    conv.d.v
    pop.v.v -7 4
    push.d 1
    conv.d.v
    pop.v.v -7 5
search:
    pushl 4
    pushl 5
    set.v.v 1
    bf sum
    pushl 4
    conv.v.i
    push.v -7 3 idx
    pop.v.v -7 6
    pushl 4
    push.d 1
    add.d.v
    pop.v.v -7 4
    pushl 6
    conv.v.i
    push.v -7 2 idx
    push.d 1
    add.d.v
    pop.v.v -7 7
)" + GridVisit(-1, "left") +
        GridVisit(1, "right") + GridVisit(-kGridSide, "up") + GridVisit(kGridSide, "down") + R"(    b search
sum:
    push.d 0
    conv.d.v
    pop.v.v -7 9
sumLoop:
    pushl 9
    push.d )" +
        cells + R"(
    set.d.v 1
    bf passDone
    pushl 11
    pushl 9
    conv.v.i
    push.v -7 2 idx
    add.v.v
    pop.v.v -7 11
    pushl 9
    push.d 1
    add.d.v
    pop.v.v -7 9
    b sumLoop
passDone:
    pushl 12
    push.d 1
    add.d.v
    pop.v.v -7 12
    b pass
done:
    pushl 11
    ret.v
)";
}

// Locals 1 (i), 2 (s), 3 (a), 4 (total) and 5 (k); members 100040 (x) and
// 100041 (y): for i below 100k, a struct {x: i, y: 2i} and an array of the
// eight reals i + k by appends, both dropped at the next turn, and total
// adding s.x + s.y + a[7].
const char* kGarbage = R"(
    push.d 0
    conv.d.v
    pop.v.v -7 4
    push.d 0
    conv.d.v
    pop.v.v -7 1
loop:
    pushl 1
    push.d 100000
    set.d.v 1
    bf done
    call @@NewObject@@ 0
    pop.v.v -7 2
    pushl 1
    pushl 2
    pop.v.v -9 100040
    pushl 1
    push.d 2
    mul.d.v
    pushl 2
    pop.v.v -9 100041
    call @@NewLXLArray@@ 0
    pop.v.v -7 3
    push.d 0
    conv.d.v
    pop.v.v -7 5
fill:
    pushl 5
    push.d 8
    set.d.v 1
    bf filled
    pushl 1
    pushl 5
    add.v.v
    pushl 5
    conv.v.i
    pop.v.v -7 3 idx
    pushl 5
    push.d 1
    add.d.v
    pop.v.v -7 5
    b fill
filled:
    pushl 4
    pushl 2
    push.v -9 100040
    add.v.v
    pushl 2
    push.v -9 100041
    add.v.v
    push.i 7
    push.v -7 3 idx
    add.v.v
    pop.v.v -7 4
    pushl 1
    push.d 1
    add.d.v
    pop.v.v -7 1
    b loop
done:
    pushl 4
    ret.v
)";

// (script number) -> a method value over that script.
void F_BenchMethod(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Method_Create(result, &args[0], nullptr);
}

// () -> a method value over the builtin abs.
void F_BenchBuiltinMethod(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    int32_t id = -1;
    Function_Find("abs", &id);
    RValue number;
    RValue_SetReal(&number, id);
    Method_Create(result, &number, nullptr);
}

// The string table of every program's texts so far.
void SetStrings()
{
    g_Strings = VMAsm_StringTable(g_Texts);
    VM_SetStringTable(g_Strings.data(), g_Strings.data(), int32_t(g_Texts.size()));
}

// The code of a program whose locals have ids below localsCount.
CCode* MakeCode(const char* text, int32_t argumentWord, int32_t localsCount)
{
    VMAsmProgram program;
    std::string error;
    if (!VMAsm_Assemble(text, &program, &error)) {
        fprintf(stderr, "%s\n", error.c_str());
        abort();
    }
    for (const VMAsmFunctionRef& ref : program.functions) {
        int32_t id = -1;
        if (!Function_Find(ref.name.c_str(), &id))
            abort();
        program.words[ref.operandWord] = uint32_t(id);
    }
    const auto base = uint32_t(g_Texts.size());
    for (size_t word : program.stringOperands)
        program.words[word] += base;
    if (!program.strings.empty()) {
        g_Texts.insert(g_Texts.end(), program.strings.begin(), program.strings.end());
        SetStrings();
    }
    const size_t bytes = 4 * program.words.size();
    auto* code = static_cast<uint8_t*>(LX_ALLOC(bytes, false));
    memcpy(code, program.words.data(), bytes);
    auto* buffer = new VMBuffer(code, int32_t(bytes), localsCount, argumentWord);
    buffer->ownsCode = true;
    auto* object = new CCode(0, 0);
    object->bytecode = buffer;
    object->name = "bench";
    object->argumentCount = argumentWord & 0x1FFF;
    object->localsCount = localsCount;
    return object;
}

// SCPT: scripts 0 (fib), 1 (add), 2 (fib with locals), 3 (make a tree), 4
// (check a tree), 5 (grow a tree of structs), 6 (walk one), 7 (blend), 8
// (overlap) and 9 (depth).
void InstallScripts()
{
    const char* names[] = {"lxl_Script_fib",     "lxl_Script_add",  "lxl_Script_fibl", "lxl_Script_make",
                           "lxl_Script_check",   "lxl_Script_grow", "lxl_Script_walk", "lxl_Script_blend",
                           "lxl_Script_overlap", "lxl_Script_depth"};
    constexpr size_t n = std::size(names);
    // count, offsets, then per script {name offset, code index} and its name.
    g_Scripts.assign(4 + 4 * n + 8 * n, 0);
    const auto count = uint32_t(n);
    memcpy(&g_Scripts[0], &count, 4);
    for (size_t i = 0; i < n; ++i) {
        const auto record = uint32_t(4 + 4 * n + 8 * i);
        memcpy(&g_Scripts[4 + 4 * i], &record, 4);
    }
    for (size_t i = 0; i < n; ++i) {
        const auto at = uint32_t(g_Scripts.size());
        memcpy(&g_Scripts[4 + 4 * n + 8 * i], &at, 4);
        g_Scripts.insert(g_Scripts.end(), names[i], names[i] + strlen(names[i]) + 1);
    }
    Script_Load(g_Scripts.data(), g_Scripts.data(), nullptr, 0);
    Script_Get(0)->code = MakeCode(kFib, 1, 0);
    Script_Get(1)->code = MakeCode(kAdd, 1, 0);
    Script_Get(2)->code = MakeCode(kFibLocals, 1, 3);
    Script_Get(3)->code = MakeCode(kMakeTree, 1, 2);
    Script_Get(4)->code = MakeCode(kCheckTree, 2, 0);
    Script_Get(5)->code = MakeCode(kGrowTree, 2, 5);
    Script_Get(6)->code = MakeCode(kWalkTree, 1, 4);
    Script_Get(7)->code = MakeCode(kBlend, 5, 4);
    Script_Get(8)->code = MakeCode(kOverlap, 6, 4);
    Script_Get(9)->code = MakeCode(kDepth, 1, 0);
}

void Setup()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // The runner's allocator: small blocks from the buckets.
    MemoryManager_Init();
    g_pGlobalContainer = new GCObjectContainer();
    Variable_InitNameTables(0, 0, 0);
    Variable_BuiltIn_Init();
    Variable_CreateGlobalObject(8);
    Variable_InitGlobalMarks();
    g_VarMaxLocals = 16;
    JSRuntime_RegisterBuiltins();
    Function_AddRows(g_MathConvertRows);
    Function_AddRows(g_MathStringRows);
    Function_AddRows(g_MathArithmeticRows);
    Function_AddRows(g_MathArrayAccessRows);
    Function_Add("bench_method", F_BenchMethod, 1, false);
    Function_Add("bench_builtin_method", F_BenchBuiltinMethod, 0, false);
    InstallScripts();
}

// What a program must leave: a number, or a string of a length.
struct Expected {
    double real;
    int32_t stringLength;
};

bool Matches(const RValue& result, const Expected& expected)
{
    if (expected.stringLength >= 0)
        return RValue_Kind(&result) == VALUE_STRING && result.str && result.str->length == expected.stringLength;
    return RValue_Kind(&result) == VALUE_REAL && result.real == expected.real;
}

// Whether the collection after each run counts in its time: it does for
// programs that make garbage, as the collector's step ends a frame. Stopped
// keeps Lua's collector from running inside its timed runs, as the
// interpreter's runs between its collections: a deep recursion makes no
// garbage, but a step of Lua's collector during it walks the whole stack
// and shrinks it for the next run to grow again.
enum class Collection { Untimed, Timed, Stopped };

// Runs the program once; whether it left the expected result.
bool RunOnce(CCode* code, VXObjectBase* self, Expected expected)
{
    RValue result;
    RValue_SetUndefined(&result);
    VM_Exec(code, self, self, &result, nullptr, 0, nullptr);
    // The whole value: a reference to its packed payload would bind a copy.
    benchmark::DoNotOptimize(result);
    const bool matches = Matches(result, expected);
    RValue_Free(&result);
    return matches;
}

// Frees what a run made, as the runner's collection does between frames;
// self and the globals stay.
void Collect()
{
    GC_Collect(GC_LOAD_GENERATION);
    GC_WaitForThread();
}

// Runs the program with self as self, a new struct when null; once first,
// untimed, without the fast loop, which must leave the same result.
void RunVM(benchmark::State& state, const char* text, Expected expected, int32_t localsCount,
           Collection collection = Collection::Untimed, VXObjectBase* selfObject = nullptr)
{
    Setup();
    std::unique_ptr<CCode> code(MakeCode(text, 0, localsCount));
    RValue self;
    RValue_NewStruct(&self);
    if (selfObject)
        self.obj = selfObject;
    GC_SetEngineRoot(GC_ROOT_LAYER_SCRIPT_SELF, self.obj);
    GC_SetEngineRoot(GC_ROOT_CAMERA_SELF, g_pGlobalObject);
    GC_SetEngineRoot(GC_ROOT_DEBUGGER_WATCH, g_pGlobalContainer);
    g_VMFastPaths = false;
    const bool plainMatches = RunOnce(code.get(), self.obj, expected);
    g_VMFastPaths = true;
    Collect();
    if (!plainMatches)
        state.SkipWithError("wrong result without the fast loop");
    for (auto _ : state) {
        if (!RunOnce(code.get(), self.obj, expected))
            state.SkipWithError("wrong result");
        if (collection == Collection::Timed) {
            Collect();
            continue;
        }
        state.PauseTiming();
        Collect();
        state.ResumeTiming();
    }
}

// Runs the chunk; a number it must return is checked where given. A timed
// collection is a full one after each run.
void RunLua(benchmark::State& state, const char* source, double expected = NAN,
            Collection collection = Collection::Untimed)
{
    lua_State* lua = luaL_newstate();
    luaL_openlibs(lua);
    if (collection == Collection::Stopped)
        lua_gc(lua, LUA_GCSTOP);
    for (auto _ : state) {
        if (luaL_dostring(lua, source) != LUA_OK)
            state.SkipWithError(lua_tostring(lua, -1));
        else if (!std::isnan(expected) && lua_tonumber(lua, -1) != expected)
            state.SkipWithError("wrong result");
        lua_settop(lua, 0);
        if (collection == Collection::Timed)
            lua_gc(lua, LUA_GCCOLLECT);
    }
    lua_close(lua);
}

void BM_VM_SumLoop(benchmark::State& state)
{
    RunVM(state, kSumLoop, {49999995000000.0, -1}, 3);
}

void BM_Lua_SumLoop(benchmark::State& state)
{
    RunLua(state, "local sum = 0 local i = 0 while i < 10000000 do sum = sum + i i = i + 1 end return sum");
}

void BM_VM_Fib27(benchmark::State& state)
{
    RunVM(state, kFibMain, {196418.0, -1}, 0);
}

void BM_Lua_Fib27(benchmark::State& state)
{
    RunLua(state, "local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end return fib(27)");
}

// Recursions 10^4 and 10^5 deep: the deeper one should cost about ten
// times the other, as it does in Lua.
void BM_VM_Depth1e4(benchmark::State& state)
{
    RunVM(state, DepthMain(10000).c_str(), {10000.0, -1}, 0);
}

void BM_Lua_Depth1e4(benchmark::State& state)
{
    RunLua(state, DepthLua(10000).c_str(), 10000.0, Collection::Stopped);
}

void BM_VM_Depth1e5(benchmark::State& state)
{
    RunVM(state, DepthMain(100000).c_str(), {100000.0, -1}, 0);
}

void BM_Lua_Depth1e5(benchmark::State& state)
{
    RunLua(state, DepthLua(100000).c_str(), 100000.0, Collection::Stopped);
}

void BM_VM_StringBuild(benchmark::State& state)
{
    RunVM(state, kStringBuild, {0.0, 100000}, 3);
}

void BM_Lua_StringBuild(benchmark::State& state)
{
    RunLua(state, "local s = '' local i = 0 while i < 100000 do s = s .. 'x' i = i + 1 end return s");
}

void BM_VM_MethodCall(benchmark::State& state)
{
    RunVM(state, kMethodCall, {499999500000.0, -1}, 3);
}

void BM_VM_BuiltinMethodCall(benchmark::State& state)
{
    RunVM(state, kBuiltinMethodCall, {499999500000.0, -1}, 4);
}

void BM_Lua_MethodCall(benchmark::State& state)
{
    RunLua(state,
           "local c = {total = 0} "
           "c.add = function(self, n) self.total = self.total + n return self.total end "
           "local i = 0 while i < 1000000 do c:add(i) i = i + 1 end return c.total");
}

void BM_VM_StructTable(benchmark::State& state)
{
    RunVM(state, kStructTable, {14998500000.0, -1}, 6);
}

void BM_Lua_StructTable(benchmark::State& state)
{
    RunLua(state,
           "local points = {} local i = 0 "
           "while i < 10000 do points[i + 1] = {x = i, y = i * 2} i = i + 1 end "
           "local sum = 0 local k = 0 "
           "while k < 100 do i = 0 "
           "while i < 10000 do local p = points[i + 1] sum = sum + p.x + p.y i = i + 1 end "
           "k = k + 1 end return sum");
}

void BM_VM_SumLoopLocalBound(benchmark::State& state)
{
    RunVM(state, kSumLoopLocalBound, {49999995000000.0, -1}, 4);
}

void BM_Lua_SumLoopLocalBound(benchmark::State& state)
{
    RunLua(state, "local sum = 0 local i = 0 local n = 10000000 while i < n do sum = sum + i i = i + 1 end return sum");
}

void BM_VM_Fib27Locals(benchmark::State& state)
{
    RunVM(state, kFibLocalsMain, {196418.0, -1}, 0);
}

void BM_Lua_Fib27Locals(benchmark::State& state)
{
    RunLua(state,
           "local function fib(n) if n < 2 then return n end local a = fib(n - 1) local b = fib(n - 2) "
           "return a + b end return fib(27)");
}

// The sum of the elements of a * b, a[i][j] = i + j and b[i][j] = i - j.
double MatrixProductSum()
{
    double sum = 0;
    for (int i = 0; i < 100; ++i) {
        for (int j = 0; j < 100; ++j) {
            for (int k = 0; k < 100; ++k)
                sum += double(i + k) * double(k - j);
        }
    }
    return sum;
}

void BM_VM_MatrixProduct(benchmark::State& state)
{
    RunVM(state, kMatrixProduct, {MatrixProductSum(), -1}, 9);
}

void BM_Lua_MatrixProduct(benchmark::State& state)
{
    RunLua(state,
           "local a = {} local b = {} local c = {} local i = 0 "
           "while i < 100 do local ra = {} local rb = {} local j = 0 "
           "while j < 100 do ra[j + 1] = i + j rb[j + 1] = i - j j = j + 1 end "
           "a[i + 1] = ra b[i + 1] = rb i = i + 1 end "
           "i = 0 while i < 100 do local row = {} local j = 0 "
           "while j < 100 do local sum = 0 local k = 0 "
           "while k < 100 do sum = sum + a[i + 1][k + 1] * b[k + 1][j + 1] k = k + 1 end "
           "row[j + 1] = sum j = j + 1 end c[i + 1] = row i = i + 1 end "
           "local sum = 0 i = 0 while i < 100 do local j = 0 "
           "while j < 100 do sum = sum + c[i + 1][j + 1] j = j + 1 end i = i + 1 end return sum");
}

double StringOpsTotal()
{
    double total = 0;
    for (int i = 0; i < 100000; ++i)
        total += 65 + i % 26;
    return total;
}

void BM_VM_StringOps(benchmark::State& state)
{
    RunVM(state, kStringOps, {StringOpsTotal(), -1}, 5);
}

void BM_Lua_StringOps(benchmark::State& state)
{
    RunLua(state,
           "local list = {} local total = 0 local i = 0 "
           "while i < 100000 do "
           "local s = string.sub('abcdefghij', i % 5 + 1, i % 5 + 3) .. string.char(65 + i % 26) "
           "list[i + 1] = s total = total + string.byte(string.sub(s, 4, 4)) i = i + 1 end "
           "return total");
}

// The sum of a[k] * k over the sorted reals.
double InsertionSortSum()
{
    std::vector<double> a;
    double x = 12345;
    for (int i = 0; i < 2000; ++i) {
        x = std::fmod(x * 16807, 2147483647);
        a.push_back(x);
    }
    std::sort(a.begin(), a.end());
    double sum = 0;
    for (size_t k = 0; k < a.size(); ++k)
        sum += a[k] * double(k);
    return sum;
}

void BM_VM_InsertionSort(benchmark::State& state)
{
    RunVM(state, kInsertionSort, {InsertionSortSum(), -1}, 7);
}

void BM_Lua_InsertionSort(benchmark::State& state)
{
    RunLua(state,
           "local a = {} local x = 12345 local i = 0 "
           "while i < 2000 do x = (x * 16807) % 2147483647 a[i + 1] = x i = i + 1 end "
           "i = 1 while i < 2000 do local key = a[i + 1] local j = i - 1 "
           "while j >= 0 and a[j + 1] > key do a[j + 2] = a[j + 1] j = j - 1 end "
           "a[j + 2] = key i = i + 1 end "
           "local sum = 0 i = 0 while i < 2000 do sum = sum + a[i + 1] * i i = i + 1 end return sum");
}

void BM_VM_BinaryTrees(benchmark::State& state)
{
    RunVM(state, kBinaryTrees, {32767.0, -1}, 2);
}

void BM_Lua_BinaryTrees(benchmark::State& state)
{
    RunLua(state,
           "local function make(d) local t = {} if d > 0 then t.left = make(d - 1) t.right = make(d - 1) end "
           "return t end "
           "local function check(t, d) if d == 0 then return 1 end "
           "return check(t.left, d - 1) + check(t.right, d - 1) + 1 end "
           "return check(make(14), 14)");
}

void BM_VM_InstanceSelf(benchmark::State& state)
{
    Setup();
    RunVM(state, kInstanceSelf, {3000000.0, -1}, 2, Collection::Untimed, new CInstance(0.0f, 0.0f, 100001, -1, false));
}

void BM_Lua_InstanceSelf(benchmark::State& state)
{
    RunLua(state,
           "local self = {total = 0, step = 3} local i = 0 "
           "while i < 1000000 do self.total = self.total + self.step i = i + 1 end return self.total");
}

// The sum kDivMod leaves.
double DivModTotal()
{
    int64_t total = 0;
    for (int64_t i = 0; i < 300000; ++i) {
        for (int64_t n = 7 * i + 3; n > 0; n /= 10)
            total += n % 10;
        total += (i % 7) * (i / 1000);
    }
    return double(total);
}

void BM_VM_DivMod(benchmark::State& state)
{
    RunVM(state, kDivMod, {DivModTotal(), -1}, 4);
}

void BM_Lua_DivMod(benchmark::State& state)
{
    RunLua(state,
           "local total = 0 local i = 0 "
           "while i < 300000 do local n = i * 7 + 3 "
           "while n > 0 do total = total + n % 10 n = n // 10 end "
           "total = total + (i % 7) * (i // 1000) i = i + 1 end return total");
}

void BM_VM_BoolTable(benchmark::State& state)
{
    // 2,262 primes below 20,000, in each of ten passes.
    RunVM(state, kBoolTable, {22620.0, -1}, 7);
}

void BM_Lua_BoolTable(benchmark::State& state)
{
    RunLua(state,
           "local total = 0 local pass = 0 "
           "while pass < 10 do local flags = {} local i = 0 "
           "while i < 20000 do flags[#flags + 1] = true i = i + 1 end "
           "local count = 0 i = 2 "
           "while i < 20000 do if flags[i + 1] then count = count + 1 local j = i * i "
           "while j < 20000 do flags[j + 1] = false j = j + i end end i = i + 1 end "
           "i = 0 while i < #flags do flags[i + 1] = false i = i + 1 end "
           "total = total + count pass = pass + 1 end return total");
}

double RaggedRowsSum()
{
    double sum = 0;
    for (int pass = 0; pass < 100; ++pass) {
        for (int i = 0; i < 1000; ++i) {
            for (int j = 0; j < i * 7 % 50 + 1; ++j)
                sum += double(i + j);
        }
    }
    return sum;
}

void BM_VM_RaggedRows(benchmark::State& state)
{
    RunVM(state, kRaggedRows, {RaggedRowsSum(), -1}, 7);
}

void BM_Lua_RaggedRows(benchmark::State& state)
{
    RunLua(state,
           "local rows = {} local i = 0 "
           "while i < 1000 do local row = {} local j = 0 "
           "while j < i * 7 % 50 + 1 do row[j + 1] = i + j j = j + 1 end rows[i + 1] = row i = i + 1 end "
           "local sum = 0 local pass = 0 "
           "while pass < 100 do i = 0 "
           "while i < #rows do local j = 0 "
           "while j < #rows[i + 1] do sum = sum + rows[i + 1][j + 1] j = j + 1 end i = i + 1 end "
           "pass = pass + 1 end return sum");
}

// The sum of the values of grow(depth, seed)'s tree.
int64_t GrowWalk(int depth, int64_t seed)
{
    int64_t total = seed % 100;
    if (depth > 0) {
        for (int64_t k = 0; k < seed % 3 + 1; ++k)
            total += GrowWalk(depth - 1, (seed * 31 + k) % 1000);
    }
    return total;
}

double StructTreesTotal()
{
    int64_t total = 0;
    for (int p = 0; p < 4; ++p)
        total += GrowWalk(11, p + 1);
    return double(total);
}

void BM_VM_StructTrees(benchmark::State& state)
{
    RunVM(state, kStructTrees, {StructTreesTotal(), -1}, 3);
}

void BM_Lua_StructTrees(benchmark::State& state)
{
    RunLua(state,
           "local function grow(depth, seed) local node = {} node.value = seed % 100 local kids = {} "
           "if depth > 0 then local n = seed % 3 + 1 local k = 0 "
           "while k < n do kids[k + 1] = grow(depth - 1, (seed * 31 + k) % 1000) k = k + 1 end end "
           "node.kids = kids return node end "
           "local function walk(node) local total = node.value local kids = node.kids local k = 0 "
           "while k < #kids do total = total + walk(kids[k + 1]) k = k + 1 end return total end "
           "local total = 0 local p = 0 "
           "while p < 4 do total = total + walk(grow(11, p + 1)) p = p + 1 end return total");
}

double Blend(double a, double b, double c, double d, double e)
{
    const double t1 = a * b - c;
    const double t2 = (d + e) * 0.5;
    const double t3 = t1 + t2;
    return t3 * 0.25 + c;
}

double Overlap(double x1, double w1, double x2, double w2, double y1, double y2)
{
    const double lo = x2 > x1 ? x2 : x1;
    const double hi = x2 + w2 < x1 + w1 ? x2 + w2 : x1 + w1;
    const double d = hi - lo < 0 ? 0 : hi - lo;
    return d + (y1 - y2) * 0.125;
}

double ScriptArgsTotal()
{
    double acc = 0;
    for (int i = 0; i < 200000; ++i) {
        acc = acc + (Blend(i, 0.5, 3, i * 0.25, 7) + Overlap(std::fmod(double(i), 50.0), 10, 25, 20, i * 0.5, 3));
    }
    return acc;
}

void BM_VM_ScriptArgs(benchmark::State& state)
{
    RunVM(state, kScriptArgs, {ScriptArgsTotal(), -1}, 3);
}

void BM_Lua_ScriptArgs(benchmark::State& state)
{
    RunLua(state,
           "local function blend(a, b, c, d, e) local t1 = a * b - c local t2 = (d + e) * 0.5 "
           "local t3 = t1 + t2 return t3 * 0.25 + c end "
           "local function overlap(x1, w1, x2, w2, y1, y2) local lo = x1 if x2 > x1 then lo = x2 end "
           "local hi = x1 + w1 if x2 + w2 < hi then hi = x2 + w2 end local d = hi - lo "
           "if d < 0 then d = 0 end return d + (y1 - y2) * 0.125 end "
           "local acc = 0 local i = 0 "
           "while i < 200000 do "
           "acc = acc + (blend(i, 0.5, 3, i * 0.25, 7) + overlap(i % 50, 10, 25, 20, i * 0.5, 3)) "
           "i = i + 1 end return acc");
}

double ArraySwapsTotal()
{
    double a[64];
    for (int k = 0; k < 64; ++k)
        a[k] = k * 0.5;
    double acc = 0;
    double x = 0.25;
    for (int k = 0; k < 400000; ++k) {
        const int i = k % 64;
        const int j = (k * 13 + 7) % 64;
        const double tmp = a[i];
        a[i] = a[j];
        a[j] = tmp * 0.75 + x;
        x = x * 0.5 + 0.125;
        acc = acc + a[(i + j) % 64];
    }
    return acc;
}

void BM_VM_ArraySwaps(benchmark::State& state)
{
    RunVM(state, kArraySwaps, {ArraySwapsTotal(), -1}, 8);
}

void BM_Lua_ArraySwaps(benchmark::State& state)
{
    RunLua(state,
           "local a = {} local k = 0 while k < 64 do a[k + 1] = k * 0.5 k = k + 1 end "
           "local acc = 0 local x = 0.25 k = 0 "
           "while k < 400000 do local i = k % 64 local j = (k * 13 + 7) % 64 "
           "local tmp = a[i + 1] a[i + 1] = a[j + 1] a[j + 1] = tmp * 0.75 + x "
           "x = x * 0.5 + 0.125 acc = acc + a[(i + j) % 64 + 1] k = k + 1 end return acc");
}

double BuiltinLoopTotal()
{
    double s = 0;
    for (int i = 0; i < 200000; ++i) {
        const double x = i * 0.37;
        const double clamped = std::min(std::max(std::fmod(x, 13.0), 2.0), 9.0);
        s = s + std::floor(std::sqrt(double(i))) + std::fabs(double(i % 7 - 3)) + std::min(x, 50.0) +
            std::max(std::fmod(x, 10.0), 2.0) + clamped;
    }
    return s;
}

void BM_VM_BuiltinLoop(benchmark::State& state)
{
    RunVM(state, kBuiltinLoop, {BuiltinLoopTotal(), -1}, 4);
}

void BM_Lua_BuiltinLoop(benchmark::State& state)
{
    RunLua(state,
           "local floor, sqrt, abs, min, max = math.floor, math.sqrt, math.abs, math.min, math.max "
           "local s = 0 local i = 0 "
           "while i < 200000 do local x = i * 0.37 "
           "s = s + floor(sqrt(i)) + abs(i % 7 - 3) + min(x, 50) + max(x % 10, 2) + max(2, min(x % 13, 9)) "
           "i = i + 1 end return s");
}

// What kTextParse leaves: the letters' codes and the words' lengths, plus
// the number of words.
double TextParseResult()
{
    std::string text;
    for (int i = 0; i < 14; ++i)
        text += kTextParseBase;
    double count = 0;
    double total = 0;
    for (int pass = 0; pass < 200; ++pass) {
        std::string word;
        for (const char c : text) {
            if (c >= 'a') {
                word += c;
                total += c;
            } else if (!word.empty()) {
                count += 1;
                total += double(word.size());
                word.clear();
            }
        }
    }
    return total + count;
}

void BM_VM_TextParse(benchmark::State& state)
{
    RunVM(state, kTextParse, {TextParseResult(), -1}, 10);
}

void BM_Lua_TextParse(benchmark::State& state)
{
    RunLua(state,
           "local text = string.rep('alpha beta gamma delta, epsilon zeta eta theta; iota kappa lambda mu. ', 14) "
           "local n = #text local count = 0 local total = 0 local pass = 0 "
           "while pass < 200 do local word = '' local i = 1 "
           "while i <= n do local c = string.sub(text, i, i) local o = string.byte(c) "
           "if o >= 97 then word = word .. c total = total + o "
           "elseif word ~= '' then count = count + 1 total = total + #word word = '' end "
           "i = i + 1 end pass = pass + 1 end return total + count",
           TextParseResult());
}

// The sum of kWideText's codes, repeats x passes times.
double TextWalkSum(int repeats, int passes)
{
    double once = 0;
    for (const char* p = kWideText; *p;) {
        const auto lead = uint8_t(*p);
        const int bytes = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        uint32_t code = bytes == 1 ? lead : lead & (0xFF >> (bytes + 1));
        for (int i = 1; i < bytes; ++i)
            code = (code << 6) | (uint8_t(p[i]) & 0x3F);
        once += code;
        p += bytes;
    }
    return once * repeats * passes;
}

void RunTextWalkVM(benchmark::State& state, int repeats, int passes)
{
    RunVM(state, TextWalkProgram(repeats, passes).c_str(), {TextWalkSum(repeats, passes), -1}, 6);
}

void RunTextWalkLua(benchmark::State& state, int repeats, int passes)
{
    const std::string source = std::string("local text = string.rep('") + kWideText + "', " + std::to_string(repeats) +
        ") local n = #text local sum = 0 local pass = 0 while pass < " + std::to_string(passes) +
        " do local p = 1 while p <= n do local e = utf8.offset(text, 2, p) "
        "local c = string.sub(text, p, e - 1) sum = sum + utf8.codepoint(c) p = e end "
        "pass = pass + 1 end return sum";
    RunLua(state, source.c_str(), TextWalkSum(repeats, passes));
}

void BM_VM_TextWalk(benchmark::State& state)
{
    RunTextWalkVM(state, kWalkRepeats, kWalkPasses);
}

void BM_Lua_TextWalk(benchmark::State& state)
{
    RunTextWalkLua(state, kWalkRepeats, kWalkPasses);
}

void BM_VM_TextWalk16(benchmark::State& state)
{
    RunTextWalkVM(state, kWalkRepeats * 16, kWalkPasses / 16);
}

void BM_Lua_TextWalk16(benchmark::State& state)
{
    RunTextWalkLua(state, kWalkRepeats * 16, kWalkPasses / 16);
}

void BM_VM_Sieve(benchmark::State& state)
{
    // 78,498 primes below a million.
    RunVM(state, kSieve, {78498.0, -1}, 5);
}

void BM_Lua_Sieve(benchmark::State& state)
{
    RunLua(state,
           "local n = 1000000 local flags = {} local i = 0 "
           "while i < n do flags[i + 1] = true i = i + 1 end "
           "i = 2 while i * i < n do if flags[i + 1] then local j = i * i "
           "while j < n do flags[j + 1] = false j = j + i end end i = i + 1 end "
           "local count = 0 i = 2 while i < n do if flags[i + 1] then count = count + 1 end i = i + 1 end "
           "return count",
           78498);
}

// What kElimination leaves, in the same order of operations.
double EliminationTotal()
{
    constexpr int n = 80;
    double total = 0;
    for (int pass = 0; pass < 4; ++pass) {
        std::vector<std::vector<double>> m(n, std::vector<double>(n));
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j)
                m[i][j] = std::fmod(double(i) * 7 + double(j) * 13 + pass, 17.0) + 1;
            m[i][i] = m[i][i] + 2000;
        }
        for (int k = 0; k < n; ++k) {
            for (int i = k + 1; i < n; ++i) {
                const double f = m[i][k] / m[k][k];
                for (int j = k; j < n; ++j)
                    m[i][j] = m[i][j] - f * m[k][j];
            }
        }
        for (int i = 0; i < n; ++i)
            total = total + m[i][i];
    }
    return total;
}

void BM_VM_Elimination(benchmark::State& state)
{
    RunVM(state, kElimination, {EliminationTotal(), -1}, 8);
}

void BM_Lua_Elimination(benchmark::State& state)
{
    RunLua(state,
           "local n = 80 local total = 0 local pass = 0 "
           "while pass < 4 do local m = {} local i = 1 "
           "while i <= n do m[i] = {} local j = 1 "
           "while j <= n do m[i][j] = ((i - 1) * 7 + (j - 1) * 13 + pass) % 17 + 1 j = j + 1 end "
           "m[i][i] = m[i][i] + 2000 i = i + 1 end "
           "local k = 1 while k <= n do i = k + 1 "
           "while i <= n do local f = m[i][k] / m[k][k] local j = k "
           "while j <= n do m[i][j] = m[i][j] - f * m[k][j] j = j + 1 end i = i + 1 end k = k + 1 end "
           "i = 1 while i <= n do total = total + m[i][i] i = i + 1 end pass = pass + 1 end return total",
           EliminationTotal());
}

// kElimination with its element updates written as compound assignments
// that evaluate the row once, m[i][i] += 2000 and m[i][j] -= f * m[k][j]:
// the row's reference and the column are copied by dup.i 4 for the read,
// and the result goes below them by dupswap.i 4 5 for the store. Lua has
// no such form: its twin is Elimination's.
std::string CompoundEliminationText()
{
    const struct {
        const char* from;
        const char* to;
    } updates[] = {
        {"    pushl 2\n    conv.v.i\n    push.v -7 1 idx\n    pushl 2\n    conv.v.i\n    pushaf\n"
         "    push.d 2000\n    add.d.v\n    pushl 2\n    conv.v.i\n    push.v -7 1 write\n    pushl 2\n"
         "    conv.v.i\n    popaf\n",
         "    pushl 2\n    conv.v.i\n    push.v -7 1 write\n    pushl 2\n    conv.v.i\n    dup.i 4\n"
         "    savearef\n    pushaf\n    push.d 2000\n    add.d.v\n    restorearef\n    dupswap.i 4 5\n"
         "    popaf\n"},
        {"    pushl 2\n    conv.v.i\n    push.v -7 1 idx\n    pushl 3\n    conv.v.i\n    pushaf\n"
         "    pushl 5\n",
         "    pushl 2\n    conv.v.i\n    push.v -7 1 write\n    pushl 3\n    conv.v.i\n    dup.i 4\n"
         "    savearef\n    pushaf\n    pushl 5\n"},
        {"    mul.v.v\n    sub.v.v\n    pushl 2\n    conv.v.i\n    push.v -7 1 write\n    pushl 3\n"
         "    conv.v.i\n    popaf\n",
         "    mul.v.v\n    sub.v.v\n    restorearef\n    dupswap.i 4 5\n    popaf\n"},
    };
    std::string text = kElimination;
    for (const auto& update : updates) {
        const size_t at = text.find(update.from);
        if (at == std::string::npos)
            return "";
        text.replace(at, strlen(update.from), update.to);
    }
    return text;
}

void BM_VM_CompoundElimination(benchmark::State& state)
{
    const std::string text = CompoundEliminationText();
    if (text.empty())
        state.SkipWithError("the element updates are not in kElimination");
    RunVM(state, text.c_str(), {EliminationTotal(), -1}, 8);
}

void BM_Lua_CompoundElimination(benchmark::State& state)
{
    BM_Lua_Elimination(state);
}

// What the grid search leaves.
double GridSearchTotal()
{
    constexpr int side = kGridSide;
    double total = 0;
    for (int pass = 0; pass < kGridPasses; ++pass) {
        std::vector<bool> walls(side * side);
        std::vector<double> dist(side * side, -1);
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x)
                walls[y * side + x] = (x * 7 + y * 11 + pass) % 10 == 0;
        }
        for (int t = 0; t < side; ++t)
            walls[t] = walls[(side - 1) * side + t] = walls[t * side] = walls[t * side + side - 1] = true;
        walls[side + 1] = false;
        dist[side + 1] = 0;
        std::vector<int> queue{side + 1};
        for (size_t head = 0; head < queue.size(); ++head) {
            const int c = queue[head];
            for (const int offset : {-1, 1, -side, side}) {
                const int n = c + offset;
                if (!walls[n] && dist[n] < 0) {
                    dist[n] = dist[c] + 1;
                    queue.push_back(n);
                }
            }
        }
        for (const double d : dist)
            total += d;
    }
    return total;
}

void BM_VM_GridSearch(benchmark::State& state)
{
    RunVM(state, GridSearchProgram().c_str(), {GridSearchTotal(), -1}, 13);
}

void BM_Lua_GridSearch(benchmark::State& state)
{
    const std::string visit = "if not walls[n] and dist[n] < 0 then dist[n] = d queue[tail] = n tail = tail + 1 end ";
    const std::string source = "local w = " + std::to_string(kGridSide) +
        " local total = 0 local pass = 0 "
        "while pass < " +
        std::to_string(kGridPasses) +
        " do local walls = {} local dist = {} local queue = {} local y = 0 "
        "while y < w do local x = 0 while x < w do local i = y * w + x + 1 "
        "walls[i] = (x * 7 + y * 11 + pass) % 10 == 0 dist[i] = -1 x = x + 1 end y = y + 1 end "
        "local t = 0 while t < w do walls[t + 1] = true walls[(w - 1) * w + t + 1] = true "
        "walls[t * w + 1] = true walls[t * w + w] = true t = t + 1 end "
        "local s = w + 2 walls[s] = false dist[s] = 0 queue[1] = s local head = 1 local tail = 2 "
        "while head < tail do local c = queue[head] head = head + 1 local d = dist[c] + 1 "
        "local n = c - 1 " +
        visit + "n = c + 1 " + visit + "n = c - w " + visit + "n = c + w " + visit +
        "end local i = 1 while i <= w * w do total = total + dist[i] i = i + 1 end pass = pass + 1 end "
        "return total";
    RunLua(state, source.c_str(), GridSearchTotal());
}

void BM_VM_Garbage(benchmark::State& state)
{
    // The sum of 4i + 7 for i below 100k.
    RunVM(state, kGarbage, {20000500000.0, -1}, 6, Collection::Timed);
}

void BM_Lua_Garbage(benchmark::State& state)
{
    RunLua(state,
           "local total = 0 local i = 0 "
           "while i < 100000 do local s = {x = i, y = i * 2} local a = {} local k = 0 "
           "while k < 8 do a[k + 1] = i + k k = k + 1 end "
           "total = total + s.x + s.y + a[8] i = i + 1 end return total",
           20000500000.0, Collection::Timed);
}

BENCHMARK(BM_VM_SumLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lua_SumLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VM_Fib27)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lua_Fib27)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VM_Depth1e4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lua_Depth1e4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VM_Depth1e5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lua_Depth1e5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VM_StringBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lua_StringBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VM_MethodCall)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lua_MethodCall)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VM_BuiltinMethodCall)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VM_StructTable)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lua_StructTable)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VM_SumLoopLocalBound)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lua_SumLoopLocalBound)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VM_Fib27Locals)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lua_Fib27Locals)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VM_MatrixProduct)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lua_MatrixProduct)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VM_StringOps)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lua_StringOps)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VM_InsertionSort)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lua_InsertionSort)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VM_BinaryTrees)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lua_BinaryTrees)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VM_InstanceSelf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lua_InstanceSelf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VM_DivMod)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lua_DivMod)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VM_BoolTable)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lua_BoolTable)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VM_RaggedRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lua_RaggedRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VM_StructTrees)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lua_StructTrees)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VM_ScriptArgs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lua_ScriptArgs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VM_ArraySwaps)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lua_ArraySwaps)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VM_BuiltinLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lua_BuiltinLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VM_TextParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lua_TextParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VM_TextWalk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lua_TextWalk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VM_TextWalk16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lua_TextWalk16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VM_Sieve)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lua_Sieve)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VM_Elimination)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lua_Elimination)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VM_CompoundElimination)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lua_CompoundElimination)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VM_GridSearch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lua_GridSearch)->Unit(benchmark::kMillisecond);
// The collector's thread works for the run too.
BENCHMARK(BM_VM_Garbage)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_Lua_Garbage)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// Prints the runs as the console does and keeps each benchmark's CPU times.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred)
                continue;
            const std::string& name = run.run_name.function_name;
            if (run.run_type == Run::RT_Iteration)
                m_times[name].push_back(run.GetAdjustedCPUTime());
            else if (run.aggregate_name == "median")
                m_medians[name] = run.GetAdjustedCPUTime();
        }
    }

    // Each program's median times, their ratio and the goal.
    void PrintRatios() const
    {
        printf("\n%-18s %12s %12s %8s %6s\n", "program", "VM cpu ms", "Lua cpu ms", "ratio", "goal");
        for (const char* program : {"SumLoop",
                                    "Fib27",
                                    "Depth1e4",
                                    "Depth1e5",
                                    "StringBuild",
                                    "MethodCall",
                                    "StructTable",
                                    "SumLoopLocalBound",
                                    "Fib27Locals",
                                    "MatrixProduct",
                                    "StringOps",
                                    "InsertionSort",
                                    "BinaryTrees",
                                    "InstanceSelf",
                                    "DivMod",
                                    "BoolTable",
                                    "RaggedRows",
                                    "StructTrees",
                                    "ScriptArgs",
                                    "ArraySwaps",
                                    "BuiltinLoop",
                                    "TextParse",
                                    "TextWalk",
                                    "TextWalk16",
                                    "Sieve",
                                    "Elimination",
                                    "CompoundElimination",
                                    "GridSearch",
                                    "Garbage"}) {
            const double vm = Median("BM_VM_" + std::string(program));
            const double lua = Median("BM_Lua_" + std::string(program));
            if (std::isnan(vm) || std::isnan(lua))
                continue;
            printf("%-18s %12.1f %12.1f %8.2f %6.1f\n", program, vm, lua, vm / lua, kGoal);
        }
        // TextWalk16 walks its text a sixteenth as often as TextWalk.
        const double shortWalk = Median("BM_VM_TextWalk");
        const double longWalk = Median("BM_VM_TextWalk16");
        if (!std::isnan(shortWalk) && !std::isnan(longWalk))
            printf("\na walk of the 16x text costs %.2f times one of the 1x text (at most 16)\n",
                   16 * longWalk / shortWalk);
        // Depth1e5 recurses ten times as deep as Depth1e4.
        const double shallowVM = Median("BM_VM_Depth1e4");
        const double deepVM = Median("BM_VM_Depth1e5");
        const double shallowLua = Median("BM_Lua_Depth1e4");
        const double deepLua = Median("BM_Lua_Depth1e5");
        if (!std::isnan(shallowVM) && !std::isnan(deepVM) && !std::isnan(shallowLua) && !std::isnan(deepLua))
            printf("a recursion ten times as deep costs %.2f times as much (Lua %.2f; at most 15)\n",
                   deepVM / shallowVM, deepLua / shallowLua);
    }

private:
    // The reported median of repetitions, else the median of the runs.
    double Median(const std::string& name) const
    {
        if (const auto reported = m_medians.find(name); reported != m_medians.end())
            return reported->second;
        const auto found = m_times.find(name);
        if (found == m_times.end() || found->second.empty())
            return NAN;
        std::vector<double> times = found->second;
        std::sort(times.begin(), times.end());
        const size_t n = times.size();
        return n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
    }

    std::map<std::string, std::vector<double>> m_times;
    std::map<std::string, double> m_medians;
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
