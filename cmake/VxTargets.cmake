# Helpers that keep every folder's CMakeLists.txt to a few lines.

set(VX_WARNINGS -Wall -Wextra -Wno-unused-parameter)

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
endfunction()

# vx_test(<name> [DEPS <targets...>] [SOURCES <files...>])
# One GoogleTest program of every .cpp in the calling folder (or of the given
# sources), registered with ctest.
function(vx_test name)
  cmake_parse_arguments(ARG "" "" "DEPS;SOURCES" ${ARGN})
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
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES ENVIRONMENT "ALSOFT_DRIVERS=null;QT_QPA_PLATFORM=offscreen;EGL_PLATFORM=surfaceless")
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
