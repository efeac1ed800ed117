# 32-bit Windows: pointers of 4 bytes, long of 4 bytes.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(KORV_MINGW_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
# Run under the 32-bit Wine loader.
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/lib/wine/wine)
