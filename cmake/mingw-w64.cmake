# Cross build for 64-bit Windows with Debian's MinGW-w64 (posix threads, so std::thread and std::mutex work).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(LW_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${LW_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${LW_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${LW_MINGW_TRIPLE}-windres)
set(CMAKE_AR ${LW_MINGW_TRIPLE}-gcc-ar-posix)
set(CMAKE_RANLIB ${LW_MINGW_TRIPLE}-gcc-ranlib-posix)

# Dependencies built from Debian sources live in a build-local prefix (tools/deps.sh).
get_filename_component(LW_SOURCE_ROOT "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
set(LW_DEPS_PREFIX "${LW_SOURCE_ROOT}/build/deps/mingw" CACHE PATH "MinGW dependency prefix")
set(CMAKE_FIND_ROOT_PATH /usr/${LW_MINGW_TRIPLE} ${LW_DEPS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# One self-contained exe: no libstdc++/libgcc/winpthread DLLs next to it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# CTest runs the Windows binaries through Wine; the script picks the build's own prefix.
set(CMAKE_CROSSCOMPILING_EMULATOR "${LW_SOURCE_ROOT}/tools/wine-exec")
