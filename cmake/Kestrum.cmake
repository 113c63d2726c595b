# Helpers shared by the source and test directories.

# kestrum_sources(VAR DIR): every .cc below DIR, picked up as files are added.
function(kestrum_sources var dir)
  file(GLOB_RECURSE found CONFIGURE_DEPENDS "${dir}/*.cc")
  set(${var} ${found} PARENT_SCOPE)
endfunction()

# kestrum_add_tests(NAME n SOURCES ... LIBS ... [LABELS ...]):
# one GoogleTest program per test directory; every test is its own ctest
# entry named "n/Suite.Test".
function(kestrum_add_tests)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS;LABELS" ${ARGN})
  # The ThreadSanitizer build holds only the programs labelled "threaded".
  if(KESTRUM_THREADED_ONLY AND NOT "threaded" IN_LIST T_LABELS)
    return()
  endif()
  add_executable(${T_NAME}_tests ${T_SOURCES})
  target_link_libraries(${T_NAME}_tests PRIVATE ${T_LIBS} kestrum_test_support
                        GTest::gtest GTest::gtest_main Threads::Threads)
  gtest_discover_tests(${T_NAME}_tests
    TEST_PREFIX "${T_NAME}/"
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS ${T_NAME} TIMEOUT 300)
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
