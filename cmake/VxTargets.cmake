# Helpers that keep every folder's CMakeLists.txt to a few lines.

set(VX_WARNINGS -Wall -Wextra -Wno-unused-parameter)

# Compile time. A unity build compiles a target's sources in batches of
# VX_UNITY_BATCH files, so the headers they share are parsed once per batch:
# file-local names (static functions, anonymous namespaces) must therefore be
# unique within a library or test program. The heavy third-party headers are
# precompiled once per kind of target and reused by every target of that kind
# (reuse needs identical flags: the owners below are compiled like their users).
# (Box2D's headers are left out: its targets define B2_SHARED, which would make
# the header unusable for the targets without it.)
set(VX_UNITY_BATCH 8)
set(VX_PCH_COMMON
  # first: RapidJSON's settings, which the build otherwise force-includes
  ${PROJECT_SOURCE_DIR}/EngineCore/animation/json/rapidjsonConfig.h
  <algorithm> <array> <atomic> <cmath> <cstdint> <cstdio> <cstdlib> <cstring>
  <functional> <iostream> <limits> <map> <memory> <mutex> <random> <set>
  <sstream> <string> <unordered_map> <utility> <vector>
  <glm/glm.hpp>)
set(VX_PCH_TEST ${VX_PCH_COMMON} <gtest/gtest.h>)
# Qt's own headers, never an umbrella header (QtGui's would bring in gl.h,
# which must follow libepoxy's).
set(VX_PCH_QT <QObject> <QString> <QStringList> <QWidget> <QDialog> <QLabel>
  <QPushButton> <QVBoxLayout> <QHBoxLayout> <QImage> <QPointer> <QCoreApplication>)

# _vx_pch_owner(<name> <kind> <headers...>): the target whose precompiled header
# the targets of one kind reuse. Libraries and test programs are both compiled
# as position-independent code (-fPIC) so that one header serves each kind.
function(_vx_pch_owner name)
  if(TARGET ${name})
    return()
  endif()
  find_package(glm REQUIRED)
  add_library(${name} OBJECT ${PROJECT_SOURCE_DIR}/cmake/pchOwner.cpp)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${VX_WARNINGS})
  target_link_libraries(${name} PRIVATE glm::glm)
  target_precompile_headers(${name} PRIVATE ${ARGN})
  set_target_properties(${name} PROPERTIES VX_PCH ON)
endfunction()

# _vx_speed_up(<target> <kind>): unity build and the precompiled header of its
# kind (lib, test; Qt targets get a header of their own).
function(_vx_speed_up name kind)
  if(VX_UNITY_BUILD)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${VX_UNITY_BATCH})
    # GCC takes a source file included into a batch for a header and warns
    # about every test fixture declared in an anonymous namespace
    target_compile_options(${name} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  endif()
  if(NOT VX_PCH)
    return()
  endif()
  get_target_property(linked ${name} LINK_LIBRARIES)
  set(qt OFF)
  set(qttest)
  foreach(l IN LISTS linked)
    if(l MATCHES "^Qt6::|^app_|^platform_ui$")
      set(qt ON)
    endif()
    if(l STREQUAL "Qt6::Test")
      set(qttest <QTest>)
    endif()
  endforeach()
  # the owner's header starts with RapidJSON's settings: no forced include
  set_target_properties(${name} PROPERTIES VX_PCH ON)
  if(qt)
    if(kind STREQUAL "test")
      target_precompile_headers(${name} PRIVATE ${VX_PCH_TEST} ${VX_PCH_QT} ${qttest})
    else()
      target_precompile_headers(${name} PRIVATE ${VX_PCH_COMMON} ${VX_PCH_QT})
    endif()
  elseif(kind STREQUAL "test")
    _vx_pch_owner(vx_pch_test ${VX_PCH_TEST})
    target_link_libraries(vx_pch_test PRIVATE GTest::gtest)
    target_compile_options(${name} PRIVATE -fPIC)
    target_precompile_headers(${name} REUSE_FROM vx_pch_test)
  else()
    _vx_pch_owner(vx_pch_lib ${VX_PCH_COMMON})
    target_precompile_headers(${name} REUSE_FROM vx_pch_lib)
  endif()
endfunction()

# vx_library(<name> [DEPS <targets...>] [PUBLIC_DEPS ...])
# A static library of every .cpp/.c below the calling folder; the project root is
# on the include path, so headers are included as "EngineCore/mesh/meshBone.h".
function(vx_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  if(NOT srcs)
    # header-only for now
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    return()
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${VX_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  _vx_speed_up(${name} lib)
endfunction()

# vx_compile_alone(<files...>): sources of the calling folder kept out of the
# unity batches, because a file-local name of theirs (a helper in an anonymous
# namespace, a static function) is also defined by a sibling. Renaming one of
# the two puts the file back in.
function(vx_compile_alone)
  foreach(f ${ARGN})
    set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/${f} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endforeach()
endfunction()

# vx_test(<name> [GL] [DEPS <targets...>] [SOURCES <files...>] [CASES <gtest filter>])
# One GoogleTest program of every .cpp in the calling folder (or of the given
# sources), registered with ctest: every case, those CASES selects, or those
# the variable VX_TEST_CASES (a gtest filter) selects. GL: its cases need a real X server (views
# on QOpenGLWidget): they run on the one Xvfb of the ctest run (fixture vx_xvfb,
# see tests/CMakeLists.txt), with QT_QPA_PLATFORM=xcb, and carry the label gl.
function(vx_test name)
  cmake_parse_arguments(ARG "GL" "CASES" "DEPS;SOURCES" ${ARGN})
  if(ARG_SOURCES)
    set(srcs ${ARG_SOURCES})
  else()
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  add_executable(${name} ${srcs})
  target_compile_options(${name} PRIVATE ${VX_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} vx_testsupport GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    VX_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data"
    VX_RESOURCE_DIR="${PROJECT_SOURCE_DIR}/resources")
  _vx_speed_up(${name} test)
  set(env "ALSOFT_DRIVERS=null;QT_QPA_PLATFORM=offscreen;EGL_PLATFORM=surfaceless")
  if(VX_ASAN_TESTS)
    list(APPEND env ${VX_ASAN_ENV})
  endif()
  set(gl_props)
  if(ARG_GL)
    if(NOT VX_XVFB)
      message(FATAL_ERROR "${name} needs Xvfb (Debian package xvfb)")
    endif()
    # the launcher points the program at the fixture's display
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR
      "sh;${PROJECT_SOURCE_DIR}/cmake/xvfbFixture.sh;run;${VX_XVFB_STATE_DIR}")
    # one program at a time on the shared screen: another program's windows
    # opening over a view would repaint it and upset frame counts and pixels
    set(gl_props FIXTURES_REQUIRED vx_xvfb RESOURCE_LOCK vx_xvfb_screen LABELS gl)
    set_property(GLOBAL PROPERTY VX_NEEDS_XVFB ON)
  endif()
  set(filter ${VX_TEST_CASES})
  if(ARG_CASES)
    set(filter ${ARG_CASES})
  endif()
  if(filter)
    set(filter TEST_FILTER ${filter})
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    ${filter}
    PROPERTIES ENVIRONMENT "${env}" ${gl_props})
  set_property(GLOBAL APPEND PROPERTY VX_TEST_TARGETS ${name})
endfunction()


# vx_add_source_folders(<regex>): add_subdirectory for each of VX_SOURCE_DIRS
# (in that order) that matches the regex and has a CMakeLists.txt below the
# calling folder.
function(vx_add_source_folders pattern)
  foreach(dir ${VX_SOURCE_DIRS})
    if(dir MATCHES "${pattern}" AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()

# vx_add_subfolders(): add_subdirectory for every child folder of the calling
# folder that has a CMakeLists.txt, in name order.
function(vx_add_subfolders)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# vx_gl_program(<name> TEST <ctest name> SOURCES <files...> DEPS <targets...>)
# A GoogleTest program of OpenGL views (QOpenGLWidget) with its own main
# (tests/app/glviews/glTestMain.cpp), registered as one ctest test on the run's
# shared Xvfb (fixture vx_xvfb); run by hand it starts one Xvfb of its own.
function(vx_gl_program name)
  cmake_parse_arguments(ARG "" "TEST" "SOURCES;DEPS" ${ARGN})
  find_package(Qt6 REQUIRED COMPONENTS Widgets Test OpenGLWidgets)
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${VX_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} Qt6::Test vx_testsupport GTest::gtest GTest::gmock)
  target_compile_definitions(${name} PRIVATE
    VX_RESOURCE_DIR="${PROJECT_SOURCE_DIR}/resources"
    VX_TEST_ARTIFACT_DIR="${CMAKE_BINARY_DIR}/test-artifacts")
  if(VX_XVFB)
    add_test(NAME ${ARG_TEST}
      COMMAND sh ${PROJECT_SOURCE_DIR}/cmake/xvfbFixture.sh run ${VX_XVFB_STATE_DIR} $<TARGET_FILE:${name}>)
    set_tests_properties(${ARG_TEST} PROPERTIES
      ENVIRONMENT "ALSOFT_DRIVERS=null" TIMEOUT 300 FIXTURES_REQUIRED vx_xvfb RESOURCE_LOCK vx_xvfb_screen LABELS gl)
    set_property(GLOBAL PROPERTY VX_NEEDS_XVFB ON)
  endif()
endfunction()
