# Shared part of the Windows toolchains: Debian's MinGW-w64 compilers of the
# -posix thread model (GoogleTest needs std::thread), the C and C++ runtimes
# linked in statically so that a test program runs under Wine on its own.
# KORV_MINGW_TRIPLE is set by the including toolchain file.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER ${KORV_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KORV_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${KORV_MINGW_TRIPLE}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${KORV_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")
# A library named by its full path (the system's libodbc32.a) makes CMake
# switch the linker back to dynamic libraries behind it; end static so the
# runtimes after it stay static too.
set(CMAKE_LINK_SEARCH_END_STATIC ON)
