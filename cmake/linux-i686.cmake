# 32-bit Linux (g++ -m32, linked statically): the engine's unit tests with a
# 32-bit size_t and 32-bit pointers. This kernel runs no 32-bit code, so the
# test programs run under qemu-i386 (tests/unit/run-i386).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_C_FLAGS_INIT -m32)
set(CMAKE_CXX_FLAGS_INIT -m32)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m32 -static")
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../tests/unit/run-i386)
