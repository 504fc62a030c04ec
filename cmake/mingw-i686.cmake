# 32-bit Windows build with Debian's mingw-w64 cross compiler, run under Wine.
# The posix thread model is needed by GoogleTest; -static keeps libgcc,
# libstdc++ and winpthread out of the import tables, so the DLL and the test
# programs need only KERNEL32.dll and msvcrt.dll.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(PICTFILTER_MINGW_PREFIX i686-w64-mingw32)
set(CMAKE_C_COMPILER ${PICTFILTER_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${PICTFILTER_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${PICTFILTER_MINGW_PREFIX}-windres)
set(CMAKE_OBJDUMP ${PICTFILTER_MINGW_PREFIX}-objdump CACHE FILEPATH "")
set(CMAKE_FIND_ROOT_PATH /usr/${PICTFILTER_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
set(PICTFILTER_GTEST_FROM_SOURCE ON CACHE BOOL "" FORCE)
