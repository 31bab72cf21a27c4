# The tree of the zof.exe round trip under Wine: empty files and folders, a
# deep path, names outside ASCII (one the ANSI code page has, one it has not)
# and a read-only file.
# Usage: cmake -DROOT=<dir> -P zof_exe_tree.cmake
if(NOT ROOT)
  message(FATAL_ERROR "ROOT not set")
endif()
file(REMOVE_RECURSE ${ROOT}/tree ${ROOT}/out ${ROOT}/tree.zof)
file(MAKE_DIRECTORY ${ROOT}/tree/empty_folder ${ROOT}/tree/a/b/c/d/e/f/g/h/i/j)
file(WRITE ${ROOT}/tree/empty.txt "")
file(WRITE ${ROOT}/tree/a/b/c/d/e/f/g/h/i/j/deep.txt "deep\n")
file(WRITE "${ROOT}/tree/grüße.txt" "in the ANSI code page\n")
file(WRITE "${ROOT}/tree/日本 данные.txt" "only in UTF-16\n")
string(REPEAT "0123456789abcdef" 8192 block)
file(WRITE ${ROOT}/tree/block.bin "${block}")
file(WRITE ${ROOT}/tree/readonly.txt "do not touch\n")
file(CHMOD ${ROOT}/tree/readonly.txt PERMISSIONS OWNER_READ GROUP_READ WORLD_READ)
