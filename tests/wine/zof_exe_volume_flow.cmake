# An installer as the first volume of a set: zof.exe packs the tree with the
# module in front (--sfx) into volumes small enough that the first one holds
# the module and a little of the archive, under both naming schemes; zof.exe
# then extracts each set from its first volume and the tree comes back.
# Usage: cmake -DZOF=<zof> -DMODULE=<module> -DROOT=<dir with tree/> -DWORK=<dir>
#              [-DRUNNER=<program that runs zof>] -P zof_exe_volume_flow.cmake
set(work ${WORK}/volumes)
file(REMOVE_RECURSE ${work})
file(MAKE_DIRECTORY ${work})
include(${CMAKE_CURRENT_LIST_DIR}/../roundtrip/zof_run.cmake)
file(SIZE ${MODULE} module_size)
# Volumes of the module size plus 3 KB: the first holds the module and
# exactly 3 KB of the archive, the later ones more.
math(EXPR first_size "${module_size} + 3072")

foreach(scheme numbered old)
  set(dir ${work}/${scheme})
  file(MAKE_DIRECTORY ${dir})
  if(scheme STREQUAL "numbered")
    set(names_option "")
    set(first ${dir}/setup.part1.exe)
    set(second ${dir}/setup.part2.zof)
  else()
    set(names_option "--old-volume-names")
    set(first ${dir}/setup.exe)
    set(second ${dir}/setup.z00)
  endif()
  zof(${scheme}-add 0 "" a -m0 --sfx=${MODULE} -v${first_size} ${names_option} -C ${ROOT}
      ${dir}/setup.exe tree)
  file(SIZE ${first} size)
  if(NOT size EQUAL first_size OR NOT EXISTS ${second})
    message(FATAL_ERROR "${scheme}: first volume of ${size} bytes (asked for ${first_size}), "
                        "second volume ${second}")
  endif()
  zof(${scheme}-extract 0 "" x -o ${dir}/out ${first})
  if(NOT output MATCHES "Extracting from setup\\.(part2\\.zof|z00)")
    message(FATAL_ERROR "${scheme}: the set was not followed:\n${output}")
  endif()
  expect_same_tree(${scheme} ${ROOT}/tree ${dir}/out/tree)
endforeach()
