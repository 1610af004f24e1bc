# Cross-builds the project for 64-bit Windows with mingw-w64 (posix threads,
# which std::mutex and so GoogleTest need), linked statically so that the
# executables need no DLLs of ours. Wine runs the tests.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(DOLMEN_TWEAKS_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${DOLMEN_TWEAKS_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${DOLMEN_TWEAKS_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${DOLMEN_TWEAKS_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${DOLMEN_TWEAKS_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# ctest runs the cross-built tests through Wine.
find_program(DOLMEN_TWEAKS_WINE NAMES wine wine64)
if(DOLMEN_TWEAKS_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${DOLMEN_TWEAKS_WINE})
endif()
