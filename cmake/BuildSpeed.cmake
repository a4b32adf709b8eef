# Project-wide build speed: unity batches, a fast linker, the debug-info level.
# Directory-wide settings, so they reach every target whatever library it is in.

# Each target compiles its sources in batches that share one parse of the
# common headers. -DCMAKE_UNITY_BUILD=OFF builds file by file.
if(NOT DEFINED CMAKE_UNITY_BUILD)
  set(CMAKE_UNITY_BUILD ON)
endif()
if(NOT DEFINED CMAKE_UNITY_BUILD_BATCH_SIZE)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE 16)
endif()

# lld (scripts/install-deps installs it) links the large test and tool
# executables several times faster than the default linker. Not mold: its
# release in this distribution sometimes starts the read-only-after-relocation
# segment inside the last page of code, and the loader then refuses the binary.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld LX_LINKER_LLD)
if(LX_LINKER_LLD)
  add_link_options(-fuse-ld=lld)
endif()

# full: -g as the build type gives it; lines: line tables only (backtraces
# with file and line at a fraction of the cost); none: no debug info.
set(LX_DEBUG_INFO full CACHE STRING "Debug information: full, lines or none")
set_property(CACHE LX_DEBUG_INFO PROPERTY STRINGS full lines none)
if(LX_DEBUG_INFO STREQUAL "lines")
  add_compile_options(-g1)
elseif(LX_DEBUG_INFO STREQUAL "none")
  add_compile_options(-g0)
elseif(NOT LX_DEBUG_INFO STREQUAL "full")
  message(FATAL_ERROR "LX_DEBUG_INFO must be full, lines or none, not '${LX_DEBUG_INFO}'")
endif()
