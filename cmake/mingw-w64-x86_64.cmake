# Cross-building the Windows programs on Linux with MinGW-w64 (Debian's g++-mingw-w64-x86-64-posix:
# the POSIX thread model, which std::thread needs). Used by `make windows`.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(TAGSIFT_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TAGSIFT_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TAGSIFT_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${TAGSIFT_MINGW}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${TAGSIFT_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Static: the programs need no DLL beyond the system's own (no libstdc++, libgcc or winpthread).
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
# Wine runs the cross-built test programs, so that CTest can list and run their tests.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
