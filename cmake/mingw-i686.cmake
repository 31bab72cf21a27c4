set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER i686-w64-mingw32-gcc)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++)
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# The module's libraries are compiled for link-time optimisation, with the
# ordinary code beside it (sfx/CMakeLists.txt): the module links with the
# optimiser, every other program without it (mixed with objects compiled
# without it, such a link fails on inline functions defined in both).
set(CMAKE_EXE_LINKER_FLAGS_INIT -fno-lto)
set(CMAKE_SHARED_LINKER_FLAGS_INIT -fno-lto)
# Archivers that index the symbols of the optimiser's intermediate code.
set(CMAKE_AR i686-w64-mingw32-gcc-ar)
set(CMAKE_RANLIB i686-w64-mingw32-gcc-ranlib)
