# Helpers shared by every module's CMakeLists.txt.

# ostravo_library(<name> [DIRS dir...]) builds a static library from every
# .cpp file below the calling folder (or below the given sub-folders).
# Headers are included relative to the repository root:
#   #include "Baselith/DataStore.h"
function(ostravo_library name)
  cmake_parse_arguments(ARG "" "" "DIRS" ${ARGN})
  if(NOT ARG_DIRS)
    set(ARG_DIRS .)
  endif()
  set(sources)
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
      "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.h")
    list(APPEND sources ${found})
  endforeach()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}")
  target_compile_features(${name} PUBLIC cxx_std_20)
endfunction()

# ostravo_embed_resources(<target> <module> <folder>) compiles every file below
# <folder> into <target>. The module's bundle is reached in code through
#   const platform::ResourceBundle& ostravo_resources_<module>();
# (declared by OSTRAVO_DECLARE_RESOURCES(<module>) in platform/core/Resources.h).
function(ostravo_embed_resources target module folder)
  file(GLOB_RECURSE files CONFIGURE_DEPENDS "${folder}/*")
  list(SORT files)
  set(out "${CMAKE_CURRENT_BINARY_DIR}/resources_${module}.cpp")
  # The list of files changes (and so regenerates the bundle) when a file is
  # added, removed or renamed, which the files' own times do not show.
  set(listFile "${CMAKE_CURRENT_BINARY_DIR}/resources_${module}.list")
  file(CONFIGURE OUTPUT "${listFile}" CONTENT "${files}")
  add_custom_command(
    OUTPUT "${out}"
    COMMAND ${CMAKE_COMMAND} -DMODULE=${module} -DROOT=${folder} -DOUT=${out}
            -P "${PROJECT_SOURCE_DIR}/cmake/EmbedResources.cmake"
    DEPENDS ${files} "${listFile}" "${PROJECT_SOURCE_DIR}/cmake/EmbedResources.cmake"
    COMMENT "Embedding resources of ${module}"
    VERBATIM)
  target_sources(${target} PRIVATE "${out}")
endfunction()

# ostravo_module_bundle(<module>) compiles the module's resources folder
# (<module>/resources/, empty when it does not exist) into the module's library;
# code reaches it through <module>::bundle(), declared by
# OSTRAVO_MODULE_BUNDLE(<module>) in platform/core/Resources.h.
function(ostravo_module_bundle module)
  ostravo_embed_resources(${module} ${module} "${CMAKE_CURRENT_SOURCE_DIR}/resources")
endfunction()

# ostravo_test_compile_options(<target>) makes a test or benchmark program
# cheaper to compile: the test framework's headers are precompiled once for
# the whole build (target ostravo_test_pch) and reused by every test target,
# and the test code itself (not the libraries it tests) is built with -Og in
# optimised builds, since its speed does not matter, and without the
# undefined-behaviour sanitizer (the libraries under test keep it, and
# AddressSanitizer stays everywhere): it makes a test file about a third
# dearer to compile, which on two processors is five minutes of the run.
# The shared header is made with -fPIC and no module defines, so it fits
# every test target (the compiler falls back to the plain headers, with a
# warning, where it would not).
function(ostravo_test_compile_options target)
  if(NOT TARGET ostravo_test_pch)
    file(WRITE "${PROJECT_BINARY_DIR}/ostravo_test_pch.cpp" "// Holds the shared precompiled test headers.\n")
    add_library(ostravo_test_pch OBJECT "${PROJECT_BINARY_DIR}/ostravo_test_pch.cpp")
    set_target_properties(ostravo_test_pch PROPERTIES POSITION_INDEPENDENT_CODE ON)
    target_link_libraries(ostravo_test_pch PRIVATE GTest::gmock GTest::gtest)
    target_precompile_headers(ostravo_test_pch PRIVATE
      <gtest/gtest.h> <gmock/gmock.h> <string> <vector> <memory> <functional> <optional>)
    target_compile_options(ostravo_test_pch PRIVATE $<$<CONFIG:RelWithDebInfo,Release>:-Og> ${OSTRAVO_TEST_ONLY_OPTIONS})
  endif()
  target_precompile_headers(${target} REUSE_FROM ostravo_test_pch)
  # Qt gives its users -fPIC; test programs that use no Qt get it here, so
  # that the shared header fits them too.
  target_compile_options(${target} PRIVATE -fPIC $<$<CONFIG:RelWithDebInfo,Release>:-Og> ${OSTRAVO_TEST_ONLY_OPTIONS})
endfunction()

# ostravo_test(<name> LIBS lib... [LABELS label...] [SOURCES files...]
#              [ENV VAR=value...] [TIMEOUT seconds] [SERIAL] [LOCK name])
# builds a GoogleTest program from every .cpp file below the calling folder
# (or the given SOURCES) and registers its tests with CTest; SERIAL runs each
# of them alone; LOCK runs them one at a time with every other test holding
# the same lock, beside tests that do not (tests that drive a program with the
# pointer).
function(ostravo_test name)
  cmake_parse_arguments(ARG "SERIAL" "TIMEOUT;LOCK" "LIBS;LABELS;SOURCES;ENV" ${ARGN})
  if(NOT ARG_SOURCES)
    file(GLOB_RECURSE ARG_SOURCES CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} ostravo_test_support GTest::gmock GTest::gtest)
  ostravo_test_compile_options(${name})
  set(props TIMEOUT ${ARG_TIMEOUT})
  if(ARG_LABELS)
    list(APPEND props LABELS "${ARG_LABELS}")
  endif()
  if(ARG_ENV)
    list(APPEND props ENVIRONMENT "${ARG_ENV}")
  endif()
  if(ARG_SERIAL)
    list(APPEND props RUN_SERIAL TRUE)
  endif()
  if(ARG_LOCK)
    list(APPEND props RESOURCE_LOCK ${ARG_LOCK})
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${props})
  # The ThreadSanitizer run builds only the programs with tests labelled tsan.
  if("tsan" IN_LIST ARG_LABELS)
    add_dependencies(tsan_tests ${name})
  endif()
endfunction()

# Adds every sub-folder of the calling folder that has a CMakeLists.txt.
function(ostravo_add_subfolders)
  cmake_parse_arguments(ARG "" "" "EXCEPT" ${ARGN})
  file(GLOB children LIST_DIRECTORIES true RELATIVE "${CMAKE_CURRENT_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}/*")
  list(SORT children)
  foreach(child IN LISTS children)
    if(NOT child IN_LIST ARG_EXCEPT AND EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt")
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# ostravo_install_desktop_entry(<identifier> <program> [VARIABLES var...])
# makes the program's desktop entry "<identifier>.desktop" from
# <identifier>.desktop.in of the calling folder, with @OSTRAVO_PROGRAM@ set to
# the program's full path and each named variable to its value at configure
# time, twice:
# - in the build folder, share/applications beside bin/ (written when the
#   build system is generated), naming the program built there: the build
#   folder has the layout of an install, and the programs find each other
#   through the share/applications folder of their own prefix;
# - at install, into share/applications of the prefix chosen then, naming
#   the installed program.
function(ostravo_install_desktop_entry identifier program)
  cmake_parse_arguments(ARG "" "" "VARIABLES" ${ARGN})
  include(GNUInstallDirs)
  set(template "${CMAKE_CURRENT_SOURCE_DIR}/${identifier}.desktop.in")
  set(OSTRAVO_PROGRAM "$<TARGET_FILE:${program}>")
  configure_file("${template}" "${CMAKE_CURRENT_BINARY_DIR}/build/${identifier}.desktop.in" @ONLY)
  file(GENERATE OUTPUT "${PROJECT_BINARY_DIR}/${CMAKE_INSTALL_DATADIR}/applications/${identifier}.desktop"
       INPUT "${CMAKE_CURRENT_BINARY_DIR}/build/${identifier}.desktop.in")
  set(values "")
  foreach(variable IN LISTS ARG_VARIABLES)
    string(APPEND values "set(${variable} \"${${variable}}\")\n")
  endforeach()
  install(CODE "
    ${values}
    set(OSTRAVO_PROGRAM \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${program}\")
    set(entry \"${CMAKE_CURRENT_BINARY_DIR}/install/${identifier}.desktop\")
    configure_file(\"${template}\" \"\${entry}\" @ONLY)
    file(INSTALL \"\${entry}\" DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications\")
  ")
endfunction()

# ostravo_install_icon(<file.svg>) puts an application icon into the hicolor
# icon theme under the file's name (without ".svg", the name the desktop
# entries give as Icon=): share/icons/hicolor/scalable/apps/<file>, twice,
# as ostravo_install_desktop_entry() writes the entries: in the build folder
# (copied when the build system is generated) and at install.
function(ostravo_install_icon file)
  include(GNUInstallDirs)
  get_filename_component(name "${file}" NAME)
  set(folder "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps")
  configure_file("${file}" "${PROJECT_BINARY_DIR}/${folder}/${name}" COPYONLY)
  install(FILES "${file}" DESTINATION "${folder}")
endfunction()
