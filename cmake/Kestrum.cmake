# Helpers shared by the source and test directories.

# kestrum_sources(VAR DIR): every .cc below DIR, picked up as files are added.
function(kestrum_sources var dir)
  file(GLOB_RECURSE found CONFIGURE_DEPENDS "${dir}/*.cc")
  set(${var} ${found} PARENT_SCOPE)
endfunction()

# kestrum_add_tests(NAME n SOURCES ... LIBS ... [LABELS ...]):
# one GoogleTest program per test directory; every test is its own ctest
# entry named "n/Suite.Test".
# SERIAL: the tests run while no other test does (they would take each other's
# free ports).
function(kestrum_add_tests)
  cmake_parse_arguments(T "SERIAL" "NAME" "SOURCES;LIBS;LABELS" ${ARGN})
  # The ThreadSanitizer build holds only the programs labelled "threaded".
  if(KESTRUM_THREADED_ONLY AND NOT "threaded" IN_LIST T_LABELS)
    return()
  endif()
  add_executable(${T_NAME}_tests ${T_SOURCES})
  target_link_libraries(${T_NAME}_tests PRIVATE ${T_LIBS} kestrum_test_support
                        GTest::gtest GTest::gtest_main Threads::Threads)
  set(serial)
  if(T_SERIAL)
    set(serial RUN_SERIAL TRUE)
  endif()
  gtest_discover_tests(${T_NAME}_tests
    TEST_PREFIX "${T_NAME}/"
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS ${T_NAME} TIMEOUT 300 ${serial})
endfunction()

# kestrum_library(NAME n DIR d [EXCLUDE subdir...] LIBS ...): a static library
# of every .cc below d. Headers are included as "dir/file.h" from src/.
function(kestrum_library)
  cmake_parse_arguments(L "" "NAME;DIR" "EXCLUDE;LIBS" ${ARGN})
  kestrum_sources(srcs ${L_DIR})
  foreach(ex ${L_EXCLUDE})
    list(FILTER srcs EXCLUDE REGEX "^${L_DIR}/${ex}/")
  endforeach()
  if(srcs)
    add_library(${L_NAME} STATIC ${srcs})
    target_include_directories(${L_NAME} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${L_NAME} PUBLIC ${L_LIBS})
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
