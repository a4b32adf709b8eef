# Project-wide compile flags: warnings, sanitizers, fuzzing.
add_compile_options(-Wall -Wextra)
if(LX_WERROR)
  # The warnings-as-errors tree also refuses a name that hides another.
  add_compile_options(-Werror -Wshadow)
endif()

if(LX_SANITIZE)
  # GCC's undefined group leaves out float-to-integer conversions out of
  # range; locals are filled with a pattern, so that a read of one never
  # set fails here as it can in the optimised build, rather than finding zeroes.
  set(LX_SANITIZE_OPTIONS -fsanitize=address,undefined,float-cast-overflow -fno-omit-frame-pointer
    -fno-sanitize-recover=undefined,float-cast-overflow -ftrivial-auto-var-init=pattern)
  add_compile_options(${LX_SANITIZE_OPTIONS})
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # GCC 12 takes the temporaries that the pattern fills inside the standard
    # library for read before they are set; the optimised tree keeps the warning.
    add_compile_options(-Wno-maybe-uninitialized)
  else()
    # clang before 17 does not announce the address checker with GCC's
    # macro, which the code tests for.
    add_compile_definitions(__SANITIZE_ADDRESS__=1)
  endif()
  # -O1, the level the sanitizers are made for: under their checks -O2 takes
  # twice as long to compile.
  add_compile_options($<$<NOT:$<CONFIG:Debug>>:-O1>)
  add_link_options(-fsanitize=address,undefined,float-cast-overflow)
  # Blocks take the heap path so that the sanitizers see every allocation.
  add_compile_definitions(LX_MEMORY_BUCKETS=0)
endif()

if(LX_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_compile_options($<$<NOT:$<CONFIG:Debug>>:-O1>)
  add_link_options(-fsanitize=thread)
  add_compile_definitions(LX_MEMORY_BUCKETS=0)
endif()

if(LX_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "LX_FUZZ needs clang (CXX=clang++)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
    -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  add_compile_definitions(LX_MEMORY_BUCKETS=0)
endif()
