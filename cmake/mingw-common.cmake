# Shared part of the two toolchain files: mingw-w64 for ${PN_TRIPLET}, posix thread
# model (std::thread and std::mutex work), libraries and headers from its sysroot.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER   ${PN_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${PN_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER  ${PN_TRIPLET}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${PN_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
