# Cross-compiles for Windows x64 with Debian's mingw-w64 (POSIX threads variant,
# which gives std::thread). Used by scripts/windows.sh.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(_quillfern_triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER   ${_quillfern_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_quillfern_triple}-g++-posix)
set(CMAKE_RC_COMPILER  ${_quillfern_triple}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${_quillfern_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# The framework's CMake package is the host's; its helper tool runs natively.
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
# Users have no libstdc++, libgcc, winpthread or zlib DLLs: link them in.
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
