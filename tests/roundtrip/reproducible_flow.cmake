# Reproducible archives: two copies of one tree, made in opposite orders (so
# that a directory listing may differ) and given to zof in opposite orders,
# pack to the same bytes, stored and compressed, solid too. With
# SOURCE_DATE_EPOCH no stored time is later than it: touching a file that was
# already newer does not change the next pack, and an earlier time is kept.
# Usage: cmake -DZOF=<zof> -DROOT=<dir> [-DRUNNER=<program that runs zof>] -P reproducible_flow.cmake
cmake_minimum_required(VERSION 3.16)
set(work ${ROOT}/reproducible)
file(REMOVE_RECURSE ${work})
include(${CMAKE_CURRENT_LIST_DIR}/zof_run.cmake)
unset(ENV{SOURCE_DATE_EPOCH})

set(names "zeta.txt;alpha.txt;m/inner.txt;m/deeper/x.bin;b.txt;a b.txt;m.txt")
set(older 1600000000)   # 2020-09-13, even seconds
set(newer 1750000000)   # 2025-06-15
set(epoch 1700000000)   # 2023-11-14

function(make_copy root order)
  set(list ${names})
  if(order STREQUAL "reverse")
    list(REVERSE list)
  endif()
  foreach(name ${list})
    get_filename_component(dir ${root}/${name} DIRECTORY)
    file(MAKE_DIRECTORY ${dir})
    file(WRITE ${root}/${name} "contents of ${name}\n")
  endforeach()
  # Every file and folder gets a fixed time, the folders last.
  foreach(name ${list} m/deeper m)
    set(time ${older})
    if(name MATCHES "^(zeta|m/inner)")
      set(time ${newer})
    endif()
    execute_process(COMMAND touch -d @${time} ${root}/${name} RESULT_VARIABLE touched)
    if(NOT touched EQUAL 0)
      message(FATAL_ERROR "cannot set the time of ${root}/${name}")
    endif()
  endforeach()
endfunction()

make_copy(${work}/one forward)
make_copy(${work}/two reverse)

function(expect_same_bytes name a b)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${a} ${b} RESULT_VARIABLE differ)
  if(NOT differ EQUAL 0)
    message(FATAL_ERROR "${name}: ${a} and ${b} differ")
  endif()
endfunction()

foreach(mode m0 m3 m3s)
  set(switches -m0)
  if(mode STREQUAL "m3")
    set(switches -m3)
  elseif(mode STREQUAL "m3s")
    set(switches -m3 -s)
  endif()
  zof("${mode} one" 0 "" a ${switches} -C ${work}/one ${work}/${mode}_one.zof
      zeta.txt m alpha.txt b.txt "a b.txt" m.txt)
  zof("${mode} two" 0 "" a ${switches} -C ${work}/two ${work}/${mode}_two.zof
      m.txt "a b.txt" b.txt alpha.txt m zeta.txt)
  expect_same_bytes("${mode}" ${work}/${mode}_one.zof ${work}/${mode}_two.zof)
endforeach()

# A folder's entries follow it, folder by folder.
zof("list" 0 "a b\\.txt\n.*alpha\\.txt\n.*b\\.txt\n.*  m\n.*  m/deeper\n.*  m/deeper/x\\.bin\n.*  m/inner\\.txt\n.*  m\\.txt\n.*  zeta\\.txt\n"
    l ${work}/m0_one.zof)

# SOURCE_DATE_EPOCH: the newer files are stored with the epoch.
set(ENV{SOURCE_DATE_EPOCH} ${epoch})
zof("epoch pack" 0 "" a -m3 -C ${work}/one ${work}/epoch_1.zof .)
execute_process(COMMAND touch ${work}/one/zeta.txt ${work}/one/m/inner.txt)
zof("epoch pack after touching" 0 "" a -m3 -C ${work}/one ${work}/epoch_2.zof .)
expect_same_bytes("epoch" ${work}/epoch_1.zof ${work}/epoch_2.zof)
unset(ENV{SOURCE_DATE_EPOCH})
zof("epoch extract" 0 "" x -o ${work}/epoch_out ${work}/epoch_1.zof)
foreach(check "zeta.txt;${epoch}" "m/inner.txt;${epoch}" "b.txt;${older}" "alpha.txt;${older}")
  list(GET check 0 name)
  list(GET check 1 expected)
  file(TIMESTAMP ${work}/epoch_out/${name} actual "%s" UTC)
  if(NOT actual EQUAL expected)
    message(FATAL_ERROR "SOURCE_DATE_EPOCH: ${name} has time ${actual}, expected ${expected}")
  endif()
endforeach()

foreach(bad "soon" "-5" "1e9")
  set(ENV{SOURCE_DATE_EPOCH} "${bad}")
  zof("epoch ${bad}" 2 "SOURCE_DATE_EPOCH must be a number" a ${work}/never.zof ${work}/one)
endforeach()
unset(ENV{SOURCE_DATE_EPOCH})
if(EXISTS ${work}/never.zof)
  message(FATAL_ERROR "a bad SOURCE_DATE_EPOCH still wrote the archive")
endif()
