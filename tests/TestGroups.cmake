# Registers the tests of a GoogleTest program with ctest a suite to a process: the tests
# of one suite run in one process, which makes its start-up (the sanitizers, the game's
# art) once for all of them. The long cases named in LONG run each in a process of their
# own and start first; the entries of the other suites are ordered by their number of
# tests. A last entry runs every test the scan of the sources below did not find, so
# that none is left out. EXCLUDE: a gtest filter of tests registered elsewhere.
#
#   add_suite_tests(TARGET unit_tests SOURCES a.cpp b.cpp EXCLUDE "X.*" LONG A.B C.D
#                   TIMEOUT 900)
function(add_suite_tests)
  cmake_parse_arguments(ARG "" "TARGET;EXCLUDE;TIMEOUT" "SOURCES;LONG" ${ARGN})
  set(suites)
  foreach(f ${ARG_SOURCES})
    # A new suite in a source is a new entry: the scan runs again when a source changes.
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${f})
    file(READ ${f} text)
    string(REGEX MATCHALL "\n(TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P)\\([A-Za-z0-9_]+," found "${text}")
    foreach(m ${found})
      string(REGEX REPLACE "^\n[A-Z_]+\\(([A-Za-z0-9_]+),$" "\\1" s "${m}")
      list(APPEND suites ${s})
      if(DEFINED count_${s})
        math(EXPR count_${s} "${count_${s}} + 1")
      else()
        set(count_${s} 1)
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES suites)
  list(SORT suites)

  set(others ${ARG_LONG})
  if(ARG_EXCLUDE)
    list(APPEND others ${ARG_EXCLUDE})
  endif()
  string(REPLACE ";" ":" negative "${others}")
  set(all)
  foreach(s ${suites})
    # Plain, parameterized (Prefix/Suite.Test/Param) and typed (Suite/0.Test) names.
    set(patterns "${s}.*:*/${s}.*:${s}/*:*/${s}/*")
    list(APPEND all ${patterns})
    add_test(NAME ${s} COMMAND $<TARGET_FILE:${ARG_TARGET}> "--gtest_filter=${patterns}-${negative}")
    set_tests_properties(${s} PROPERTIES TIMEOUT ${ARG_TIMEOUT} COST ${count_${s}})
  endforeach()
  foreach(t ${ARG_LONG})
    add_test(NAME ${t} COMMAND $<TARGET_FILE:${ARG_TARGET}> "--gtest_filter=${t}")
    set_tests_properties(${t} PROPERTIES TIMEOUT ${ARG_TIMEOUT} COST 10000)
  endforeach()
  list(APPEND all ${others})
  string(REPLACE ";" ":" every "${all}")
  add_test(NAME unlisted_tests COMMAND $<TARGET_FILE:${ARG_TARGET}> "--gtest_filter=-${every}")
  set_tests_properties(unlisted_tests PROPERTIES TIMEOUT ${ARG_TIMEOUT})
endfunction()
