# 64-bit Windows: 8-byte pointers but long still of 4 bytes (LLP64).
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(KORV_MINGW_TRIPLE x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/lib/wine/wine64)
