# The unity build's batches (-DCMAKE_UNITY_BUILD=ON; scripts/test turns it on
# in CI, or with TQ_UNITY=1).
#
# A batch is one translation unit: <build>/<folder>/CMakeFiles/<target>.dir/
# Unity/unity_<n>_cxx.cxx includes its sources one after the other, so what a
# source declares at file scope (in an anonymous namespace, `static`, a
# namespace-scope `const` variable, a type defined in the .cpp file, a macro
# it does not #undef) is seen by the sources after it. cmake/unity_groups.py
# reads each source's file-scope names at configure time and never puts two
# sources that share one in a batch (at most CMAKE_UNITY_BUILD_BATCH_SIZE
# sources a batch, first fit in the target's order). A new source or name
# needs no edit here; re-run cmake after adding one (scripts/test always does).
#
# When a unity build fails where the plain build does not (GCC: "redefinition
# of ...", "conflicting declaration", "reference to ... is ambiguous"; the
# error names the two sources), the scanner missed a name, e.g. one a macro
# makes or one brought in by a file-scope `using namespace`:
#   - give one of the two a name of its own (the better fix), or
#   - list the source below with tq_unity_exclude(<target> <source>...).
# `python3 cmake/unity_groups.py --names <source>...` prints the names it
# finds in a source.

# tq_unity_exclude(<target> <source>...): sources (relative to the folder that
# made the target, or absolute) compiled on their own in a unity build.
function(tq_unity_exclude target)
  if(NOT TARGET ${target})
    return()
  endif()
  get_target_property(_dir ${target} SOURCE_DIR)
  set(_files)
  foreach(_file IN LISTS ARGN)
    if(NOT IS_ABSOLUTE "${_file}")
      set(_file "${_dir}/${_file}")
    endif()
    list(APPEND _files "${_file}")
  endforeach()
  set_source_files_properties(${_files} TARGET_DIRECTORY ${target}
    PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

# Sources kept out of the batches (none so far).

# Every target of a folder and of its sub-folders.
function(_tq_targets_below dir out)
  get_property(_targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  get_property(_subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(_sub IN LISTS _subdirs)
    _tq_targets_below("${_sub}" _below)
    list(APPEND _targets ${_below})
  endforeach()
  set(${out} ${_targets} PARENT_SCOPE)
endfunction()

if(CMAKE_UNITY_BUILD)
  find_program(TQ_PYTHON3 python3 REQUIRED)
  _tq_targets_below("${PROJECT_SOURCE_DIR}" _all_targets)
  set(_lines "")
  set(_unity_targets)
  foreach(_target IN LISTS _all_targets)
    get_target_property(_type ${_target} TYPE)
    if(NOT _type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
      continue()
    endif()
    get_target_property(_unity ${_target} UNITY_BUILD)
    if(NOT _unity)
      continue()
    endif()
    get_target_property(_dir ${_target} SOURCE_DIR)
    get_target_property(_sources ${_target} SOURCES)
    set(_count 0)
    foreach(_source IN LISTS _sources)
      if(NOT _source MATCHES "\\.(cpp|cc|cxx)$" OR _source MATCHES "\\$<")
        continue()
      endif()
      if(NOT IS_ABSOLUTE "${_source}")
        set(_source "${_dir}/${_source}")
      endif()
      cmake_path(NORMAL_PATH _source)
      get_source_file_property(_skip "${_source}" TARGET_DIRECTORY ${_target} SKIP_UNITY_BUILD_INCLUSION)
      if(_skip)
        continue()
      endif()
      string(APPEND _lines "${_target}\t${_dir}\t${_source}\n")
      math(EXPR _count "${_count} + 1")
    endforeach()
    list(APPEND _unity_targets ${_target})
  endforeach()
  set(_plan_in "${CMAKE_BINARY_DIR}/unity-sources.txt")
  set(_plan_out "${CMAKE_BINARY_DIR}/unity-groups.txt")
  file(WRITE "${_plan_in}" "${_lines}")
  execute_process(
    COMMAND "${TQ_PYTHON3}" "${PROJECT_SOURCE_DIR}/cmake/unity_groups.py" "${_plan_in}" "${_plan_out}"
            "${CMAKE_UNITY_BUILD_BATCH_SIZE}"
    RESULT_VARIABLE _rc)
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "cmake/unity_groups.py failed (${_rc}): the unity batches could not be planned")
  endif()
  foreach(_target IN LISTS _unity_targets)
    set_property(TARGET ${_target} PROPERTY UNITY_BUILD_MODE GROUP)
  endforeach()
  file(STRINGS "${_plan_out}" _groups)
  foreach(_line IN LISTS _groups)
    string(REPLACE "\t" ";" _fields "${_line}")
    list(GET _fields 0 _target)
    list(GET _fields 1 _source)
    list(GET _fields 2 _group)
    set_source_files_properties("${_source}" TARGET_DIRECTORY ${_target} PROPERTIES UNITY_GROUP "${_group}")
  endforeach()
endif()
