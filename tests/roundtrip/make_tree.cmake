# Makes the small tree the zof round-trip tests pack: empty files and folders,
# a deep path, non-ASCII names and a file of a few kilobytes.
# Usage: cmake -DROOT=<dir> -P make_tree.cmake
if(NOT ROOT)
  message(FATAL_ERROR "ROOT not set")
endif()
file(REMOVE_RECURSE ${ROOT})
file(MAKE_DIRECTORY ${ROOT}/tree/empty_folder)
file(MAKE_DIRECTORY ${ROOT}/tree/a/b/c/d/e/f/g/h)
file(WRITE ${ROOT}/tree/empty.txt "")
file(WRITE ${ROOT}/tree/hello.txt "hello, world\n")
file(WRITE ${ROOT}/tree/a/b/c/d/e/f/g/h/deep.txt "deep\n")
file(WRITE "${ROOT}/tree/grüße 日本.txt" "non-ASCII name\n")
string(REPEAT "0123456789abcdef" 512 block)
file(WRITE ${ROOT}/tree/block.bin "${block}")
file(WRITE ${ROOT}/script.txt "Title=Round trip\nSilent=1\n")
file(WRITE ${ROOT}/not_an_archive.zof "plain text, no signature here\n")
# A stand-in SFX module: some bytes that do not hold the archive signature.
string(REPEAT "MZ stand-in module image " 40 module)
file(WRITE ${ROOT}/module.bin "${module}")
# One too large for the signature search to reach an archive behind it.
string(REPEAT "${block}" 65 large_module)
file(WRITE ${ROOT}/large_module.bin "${large_module}")
