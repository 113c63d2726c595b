# Helpers shared by the source and test directories.

# kestrum_sources(VAR DIR): every .cc below DIR, picked up as files are added.
function(kestrum_sources var dir)
  file(GLOB_RECURSE found CONFIGURE_DEPENDS "${dir}/*.cc")
  set(${var} ${found} PARENT_SCOPE)
endfunction()

# Precompiled headers (KESTRUM_PCH). Under the sanitizers a good third of a
# source's compile time, and most of a toolkit source's, goes to parsing the
# standard library, GoogleTest and the toolkit headers again for every file;
# with these lists they are parsed once per target, and once per build for
# the test programs. Only headers from outside the project are listed, so an
# edit of our own headers rebuilds what includes them and nothing else.
set(KESTRUM_PCH_STD <algorithm> <atomic> <chrono> <cstdint> <cstdio> <cstdlib> <cstring> <functional>
    <map> <memory> <mutex> <optional> <string> <string_view> <utility> <vector>)
set(KESTRUM_PCH_TEST <filesystem> <fstream> <sstream> <thread> <gtest/gtest.h>)
set(KESTRUM_PCH_WX <wx/button.h> <wx/dialog.h> <wx/msgdlg.h> <wx/sizer.h> <wx/stattext.h> <wx/textctrl.h>)

# kestrum_precompile_headers(TARGET t [WX]): t precompiles the standard
# headers (and the toolkit's with WX). A target of a few sources gains
# nothing from it.
function(kestrum_precompile_headers)
  cmake_parse_arguments(P "WX" "TARGET" "" ${ARGN})
  if(NOT KESTRUM_PCH)
    return()
  endif()
  get_target_property(srcs ${P_TARGET} SOURCES)
  list(FILTER srcs INCLUDE REGEX "\\.cc$")
  list(LENGTH srcs count)
  if(count LESS 4)
    return()
  endif()
  target_precompile_headers(${P_TARGET} PRIVATE ${KESTRUM_PCH_STD})
  if(P_WX)
    target_precompile_headers(${P_TARGET} PRIVATE ${KESTRUM_PCH_WX})
  endif()
endfunction()

# kestrum_links_toolkit(TARGET t VAR v): v is true when t links the toolkit,
# directly or through the libraries it links.
function(kestrum_links_toolkit)
  cmake_parse_arguments(K "" "TARGET;VAR" "" ${ARGN})
  set(pending ${K_TARGET})
  set(seen)
  set(found FALSE)
  while(pending)
    list(POP_FRONT pending t)
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" t "${t}")
    if(t IN_LIST seen OR NOT TARGET ${t})
      continue()
    endif()
    list(APPEND seen ${t})
    if(t STREQUAL "kestrum_wx" OR t STREQUAL "kestrum_console_ui")
      set(found TRUE)
      break()
    endif()
    get_target_property(type ${t} TYPE)
    set(libs)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(direct ${t} LINK_LIBRARIES)
      if(direct)
        list(APPEND libs ${direct})
      endif()
    endif()
    get_target_property(iface ${t} INTERFACE_LINK_LIBRARIES)
    if(iface)
      list(APPEND libs ${iface})
    endif()
    list(APPEND pending ${libs})
  endwhile()
  set(${K_VAR} ${found} PARENT_SCOPE)
endfunction()

# kestrum_test_headers(): the test programs share two precompiled headers,
# one for those that link the toolkit (whose definitions change what the
# standard headers declare) and one for the rest. Each is made by a small
# program of its own, so that no test program waits for another to build.
# Called once every test program is declared.
function(kestrum_test_headers)
  if(NOT KESTRUM_PCH)
    return()
  endif()
  get_property(programs GLOBAL PROPERTY KESTRUM_TEST_PROGRAMS)
  set(owner_source ${CMAKE_CURRENT_BINARY_DIR}/pch_owner.cc)
  file(WRITE ${owner_source} "int main() { return 0; }\n")
  foreach(program ${programs})
    kestrum_links_toolkit(TARGET ${program} VAR wx)
    if(wx)
      set(owner kestrum_test_pch_wx)
    else()
      set(owner kestrum_test_pch)
    endif()
    if(NOT TARGET ${owner})
      add_executable(${owner} ${owner_source})
      target_link_libraries(${owner} PRIVATE GTest::gtest Threads::Threads)
      target_precompile_headers(${owner} PRIVATE ${KESTRUM_PCH_STD} ${KESTRUM_PCH_TEST})
      if(wx)
        target_link_libraries(${owner} PRIVATE kestrum_wx)
        target_precompile_headers(${owner} PRIVATE ${KESTRUM_PCH_WX} <wx/testing.h>)
      endif()
    endif()
    target_precompile_headers(${program} REUSE_FROM ${owner})
  endforeach()
endfunction()

# kestrum_add_tests(NAME n SOURCES ... LIBS ... [LABELS ...]):
# one GoogleTest program per test directory; every test is its own ctest
# entry named "n/Suite.Test".
# SERIAL: the tests run while no other test does (they would take each other's
# free ports). LOCK r: the tests that name resource r run one at a time, beside
# the tests that do not. COST c: ctest starts them before cheaper tests (a
# clean build has no timings of its own), so that long ones do not end the
# run alone.
function(kestrum_add_tests)
  cmake_parse_arguments(T "SERIAL" "NAME;LOCK;COST" "SOURCES;LIBS;LABELS" ${ARGN})
  # The ThreadSanitizer build holds only the programs labelled "threaded".
  if(KESTRUM_THREADED_ONLY AND NOT "threaded" IN_LIST T_LABELS)
    return()
  endif()
  add_executable(${T_NAME}_tests ${T_SOURCES})
  target_link_libraries(${T_NAME}_tests PRIVATE ${T_LIBS} kestrum_test_support
                        GTest::gtest GTest::gtest_main Threads::Threads)
  # Its precompiled headers are chosen once every library is declared.
  set_property(GLOBAL APPEND PROPERTY KESTRUM_TEST_PROGRAMS ${T_NAME}_tests)
  set(serial)
  if(T_SERIAL)
    set(serial RUN_SERIAL TRUE)
  endif()
  if(T_LOCK)
    list(APPEND serial RESOURCE_LOCK ${T_LOCK})
  endif()
  if(T_COST)
    list(APPEND serial COST ${T_COST})
  endif()
  gtest_discover_tests(${T_NAME}_tests
    TEST_PREFIX "${T_NAME}/"
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS ${T_NAME} TIMEOUT 300 ${serial})
endfunction()

# kestrum_library(NAME n DIR d [WX] [EXCLUDE subdir...] LIBS ...): a static
# library of every .cc below d. Headers are included as "dir/file.h" from
# src/. WX: its sources use the toolkit, whose headers it precompiles too.
function(kestrum_library)
  cmake_parse_arguments(L "WX" "NAME;DIR" "EXCLUDE;LIBS" ${ARGN})
  kestrum_sources(srcs ${L_DIR})
  foreach(ex ${L_EXCLUDE})
    list(FILTER srcs EXCLUDE REGEX "^${L_DIR}/${ex}/")
  endforeach()
  if(srcs)
    add_library(${L_NAME} STATIC ${srcs})
    target_include_directories(${L_NAME} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${L_NAME} PUBLIC ${L_LIBS})
    if(L_WX)
      kestrum_precompile_headers(TARGET ${L_NAME} WX)
    else()
      kestrum_precompile_headers(TARGET ${L_NAME})
    endif()
  else()
    add_library(${L_NAME} INTERFACE)
    target_include_directories(${L_NAME} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${L_NAME} INTERFACE ${L_LIBS})
  endif()
endfunction()

# kestrum_component(NAME n [WX] [LIBS ...]): the component library n, a shared
# library of every .cc below src/components/n that links its own copy of the
# platform layer plus LIBS. WX: it shows dialogs; it links the toolkit
# dynamically and the dialog host (src/components/dialog_host), and is never
# unloaded (-z nodelete), since unloading it would leave the toolkit's class
# and event tables pointing into freed code. It exports only the four component entry points
# (cmake/component_exports.map), which the shared entry-point object
# supplies; callers create its classes by class id, never link it. Its file
# is listed in build/components.list, which scripts/test registers.
function(kestrum_component)
  cmake_parse_arguments(C "WX" "NAME" "LIBS" ${ARGN})
  set(dir ${PROJECT_SOURCE_DIR}/src/components/${C_NAME})
  kestrum_sources(srcs ${dir})
  set(map ${PROJECT_SOURCE_DIR}/cmake/component_exports.map)
  add_library(${C_NAME} SHARED ${srcs} $<TARGET_OBJECTS:kestrum_component_entry>)
  target_link_libraries(${C_NAME} PRIVATE kestrum_platform ${C_LIBS})
  set_target_properties(${C_NAME} PROPERTIES
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    LINK_DEPENDS ${map})
  target_link_options(${C_NAME} PRIVATE -Wl,--version-script=${map} -Wl,--no-undefined)
  if(C_WX)
    target_link_libraries(${C_NAME} PRIVATE kestrum_dialog_host kestrum_wx)
    target_link_options(${C_NAME} PRIVATE -Wl,-z,nodelete)
    kestrum_precompile_headers(TARGET ${C_NAME} WX)
  else()
    kestrum_precompile_headers(TARGET ${C_NAME})
  endif()
  set_property(GLOBAL APPEND PROPERTY KESTRUM_COMPONENTS ${C_NAME})
endfunction()

# kestrum_components_list(): writes build/components.list, one built
# component library file a line, once every component has been declared.
function(kestrum_components_list)
  get_property(names GLOBAL PROPERTY KESTRUM_COMPONENTS)
  set(content "")
  foreach(name ${names})
    string(APPEND content "$<TARGET_FILE:${name}>\n")
  endforeach()
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/components.list CONTENT "${content}")
endfunction()

# kestrum_uses_component(TARGET t COMPONENT n): t (a test program) loads the
# component library n at run time: n is built first and its file is known to
# t's code as KESTRUM_<N>_PATH (KESTRUM_VOSOCK_PATH for VoSock).
function(kestrum_uses_component)
  cmake_parse_arguments(U "" "TARGET;COMPONENT" "" ${ARGN})
  if(NOT TARGET ${U_TARGET})
    return()
  endif()
  string(TOUPPER ${U_COMPONENT} upper)
  add_dependencies(${U_TARGET} ${U_COMPONENT})
  target_compile_definitions(${U_TARGET} PRIVATE KESTRUM_${upper}_PATH="$<TARGET_FILE:${U_COMPONENT}>")
endfunction()
