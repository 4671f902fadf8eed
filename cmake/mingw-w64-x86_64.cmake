# Cross-building the Windows programs on Linux with Debian's MinGW-w64.
#   cmake -S . -B build-windows -G Ninja \
#     -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
# The posix-thread variant of the compiler is used throughout: it has
# std::thread and std::mutex (GoogleTest and the window's job runner use
# them); everything is linked statically, so the .exe files need no DLL.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TARVOK_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TARVOK_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TARVOK_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${TARVOK_MINGW_PREFIX}-windres)
set(CMAKE_AR ${TARVOK_MINGW_PREFIX}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${TARVOK_MINGW_PREFIX}-gcc-ranlib-posix CACHE FILEPATH "")

set(CMAKE_FIND_ROOT_PATH /usr/${TARVOK_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# No libgcc, libstdc++ or winpthread DLL beside the programs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# The programs run here under Wine; CTest starts the test .exe files through
# it.
find_program(TARVOK_WINE NAMES wine wine64)
if(TARVOK_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TARVOK_WINE})
endif()
