# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (the posix thread model, which
# std::thread and Qt need). Used by scripts/build-windows.sh, for Qt itself as for Tovrani.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(TOVRANI_MINGW x86_64-w64-mingw32)

set(CMAKE_C_COMPILER /usr/bin/${TOVRANI_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER /usr/bin/${TOVRANI_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER /usr/bin/${TOVRANI_MINGW}-windres)
set(CMAKE_AR /usr/bin/${TOVRANI_MINGW}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB /usr/bin/${TOVRANI_MINGW}-gcc-ranlib-posix CACHE FILEPATH "")

# Headers, libraries and CMake packages come from the mingw sysroot and from the roots the
# caller adds (the Windows Qt, GoogleTest); programs such as moc and rcc run on the host.
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${TOVRANI_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Test programs and try_run go through Wine's 64-bit launcher.
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/lib/wine/wine64)
