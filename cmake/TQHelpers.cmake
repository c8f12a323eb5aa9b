# Helpers shared by every folder's CMakeLists.txt.

set(TQ_SOURCE_ROOT "${PROJECT_SOURCE_DIR}/src")
# The build's version: printed by `Tarvolen --version`, written to About.txt.
set(TQ_VERSION "1.0.0")
set(TQ_WARNINGS -Wall -Wextra -Wno-unused-parameter)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # GCC 12 reports the string alternative of std::variant (tq::db::Value in
  # initializer lists) as maybe uninitialized at -O2: a known false report.
  list(APPEND TQ_WARNINGS -Wno-maybe-uninitialized)
endif()

# tq_library(<name> [DEPS <targets>...])
# A static library of every .cpp file in the calling folder (not its sub-folders).
# Include paths start at src/, e.g. #include "common/CalendarDate.h".
function(tq_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB _srcs CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  file(GLOB _hdrs CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  if(NOT _srcs)
    # Headers only (so far).
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE "${TQ_SOURCE_ROOT}")
    target_link_libraries(${name} INTERFACE ${ARG_DEPS} Threads::Threads)
    return()
  endif()
  add_library(${name} STATIC ${_srcs} ${_hdrs})
  target_include_directories(${name} PUBLIC "${TQ_SOURCE_ROOT}")
  target_compile_options(${name} PRIVATE ${TQ_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} Threads::Threads)
endfunction()

# The public grids (RTS-GMLC, MATPOWER) the tests and benchmarks read: the
# shared data folder beside the repository, or another one named with
# -DTQ_SHARED_DATA_DIR=<folder> (a worktree kept elsewhere).
set(TQ_SHARED_DATA_DIR "${PROJECT_SOURCE_DIR}/../shared/data" CACHE PATH "Folder of the shared public grids")

# tq_test(<name> SOURCES <files>... [LIBS <targets>...] [LABELS <labels>...]
#         [ENVIRONMENT <VAR=value>...])
# A GoogleTest executable whose tests are registered one by one with CTest.
# Tests run with the test's build folder as working directory, with the
# given environment (Qt tests: QT_QPA_PLATFORM=offscreen).
function(tq_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS;ENVIRONMENT" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${TQ_WARNINGS})
  target_include_directories(${name} PRIVATE "${TQ_SOURCE_ROOT}" "${PROJECT_SOURCE_DIR}/tests")
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    TQ_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data"
    TQ_SHARED_DATA_DIR="${TQ_SHARED_DATA_DIR}"
    TQ_INSTALL_DIR="${TQ_INSTALL_DIR}")
  set(_labels fast)
  if(ARG_LABELS)
    set(_labels ${ARG_LABELS})
  endif()
  set(_properties LABELS "${_labels}")
  if(ARG_ENVIRONMENT)
    list(APPEND _properties ENVIRONMENT "${ARG_ENVIRONMENT}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}"
    PROPERTIES ${_properties})
endfunction()

# tq_bench(<name> SOURCES <files>... [LIBS <targets>...])
function(tq_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${TQ_WARNINGS})
  target_include_directories(${name} PRIVATE "${TQ_SOURCE_ROOT}" "${PROJECT_SOURCE_DIR}/bench")
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark)
  target_compile_definitions(${name} PRIVATE
    TQ_SHARED_DATA_DIR="${TQ_SHARED_DATA_DIR}")
endfunction()

# Adds every immediate sub-folder of the calling folder that has a CMakeLists.txt,
# in name order, so a new subsystem folder needs no edit of its parent.
function(tq_add_subdirectories)
  file(GLOB _children LIST_DIRECTORIES true RELATIVE "${CMAKE_CURRENT_SOURCE_DIR}"
       "${CMAKE_CURRENT_SOURCE_DIR}/*")
  list(SORT _children)
  foreach(_child IN LISTS _children)
    if(IS_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}/${_child}"
       AND EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${_child}/CMakeLists.txt")
      add_subdirectory(${_child})
    endif()
  endforeach()
endfunction()

# tq_ui_library(<name> [DEPS <targets>...])
# A library of Qt forms (as tq_library), also listed in the global property
# TQ_UI_FORM_LIBS, which src/app/ui gathers into tq_ui_all: the program and
# the form tests link every form library through it.
function(tq_ui_library name)
  tq_library(${name} ${ARGN})
  tq_qt_precompiled_headers(${name})
  set_property(GLOBAL APPEND PROPERTY TQ_UI_FORM_LIBS ${name})
endfunction()

# The Qt Widgets headers nearly every form includes, precompiled once per
# target: they take most of a form file's compile time. In a unity build a
# batch reads them once anyway, and the precompiling costs more than it saves
# in a target of a few batches: there only targets marked UNITY (many
# batches) precompile them.
function(tq_qt_precompiled_headers target)
  if(CMAKE_UNITY_BUILD AND NOT "UNITY" IN_LIST ARGN)
    return()
  endif()
  target_precompile_headers(${target} PRIVATE
    <QWidget> <QDialog> <QLabel> <QLineEdit> <QPushButton> <QComboBox> <QCheckBox>
    <QTableView> <QTableWidget> <QHeaderView> <QListWidget> <QTreeWidget> <QBoxLayout>
    <QGridLayout> <QMessageBox> <QString> <QStringList>
    <string> <vector> <map> <memory> <optional> <functional>)
endfunction()
