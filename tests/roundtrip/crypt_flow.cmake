# Encrypted round trips through zof: -p (entries) and -hp (headers too),
# stored and compressed, solid and not. Each archive extracts to the packed
# tree with the right password; with a wrong one it is a CRC error that leaves
# no file behind (and with -hp lists nothing); no output ever shows the
# password.
# Usage: cmake -DZOF=<zof> -DROOT=<dir with tree/ and script.txt> -DWORK=<dir>
#              [-DRUNNER=<program that runs zof>] -P crypt_flow.cmake
set(password "s3cret-Phrase")
set(work ${WORK}/crypt)
file(REMOVE_RECURSE ${work})
file(MAKE_DIRECTORY ${work})

include(${CMAKE_CURRENT_LIST_DIR}/zof_run.cmake)

# No file with data below dir (folders are fine, and so is an empty file:
# nothing in it depends on the password, so nothing can fail its check).
function(expect_no_files name dir)
  file(GLOB_RECURSE files LIST_DIRECTORIES false ${dir}/*)
  foreach(f ${files})
    file(SIZE ${f} size)
    if(size GREATER 0)
      message(FATAL_ERROR "${name}: file left behind: ${f}")
    endif()
  endforeach()
endfunction()

foreach(mode m0p m3p m3sp m0hp m3shp)
  string(SUBSTRING ${mode} 0 2 level)
  set(switches -${level})
  if(mode MATCHES "s")
    list(APPEND switches -s)
  endif()
  if(mode MATCHES "hp$")
    list(APPEND switches -hp${password})
  else()
    list(APPEND switches -p${password})
  endif()
  set(archive ${work}/${mode}.zof)
  zof(${mode}_add 0 "" a ${switches} -z ${ROOT}/script.txt -C ${ROOT} ${archive} tree)
  file(READ ${archive} raw HEX)
  string(HEX "hello, world" plain)
  string(FIND "${raw}" "${plain}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "${mode}: file data stored in the clear")
  endif()

  zof(${mode}_extract 0 "" x -p${password} -o ${work}/${mode} ${archive})
  expect_same_tree(${mode} ${ROOT}/tree ${work}/${mode}/tree)
  zof(${mode}_test 0 "Testing tree.hello\\.txt" t -p${password} ${archive})

  zof(${mode}_wrong 3 "CRC failed in the encrypted file [^\n]*\\(wrong password \\?\\)"
      x -pwrong-${password}x -o ${work}/${mode}_wrong ${archive})
  expect_no_files(${mode}_wrong ${work}/${mode}_wrong)

  if(mode MATCHES "hp$")
    # Headers: the listing needs the password and shows nothing without it.
    zof(${mode}_list 0 "^Comment:\nTitle=Round trip\n.*hello\\.txt" l -p${password} ${archive})
    zof(${mode}_list_wrong 3 "CRC failed in the encrypted file" l -pwrong ${archive})
    if(output MATCHES "hello\\.txt|Attr")
      message(FATAL_ERROR "${mode}: a listing with the wrong password:\n${output}")
    endif()
    # No password and no terminal to ask on: the prompt is cancelled.
    zof(${mode}_no_password 255 "is encrypted" x -o ${work}/${mode}_none ${archive})
  else()
    zof(${mode}_list 0 "hello\\.txt" l ${archive})
    zof(${mode}_no_password 0 "Wrong password for" x -o ${work}/${mode}_none ${archive})
    expect_no_files(${mode}_no_password ${work}/${mode}_none)
  endif()
endforeach()

# -p alone asks on the terminal; without one it is refused before anything
# is written.
zof(ask_without_terminal 2 "no terminal" a -p ${work}/never.zof ${ROOT}/tree)
if(EXISTS ${work}/never.zof)
  message(FATAL_ERROR "ask_without_terminal: the archive was written")
endif()
