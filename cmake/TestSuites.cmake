# ctest tests of a GoogleTest program, one per test suite: the tests of a
# suite share one process (each process of the program starts Qt, which
# costs more than most tests, above all under the sanitizers). The suites
# are listed from the program after each build (ListTestSuites.cmake), as
# gtest_discover_tests lists single tests.
#
# Labels: "suite" for the checks; "pictures" for the one test that runs the
# picture tests (a test named Screenshots, or any test of a suite whose
# name ends in Screenshots), which write pictures of the screens into the
# folder INVENTAIRE_SCREENSHOTS names and skip without it: a tool, not a
# check (ctest -LE pictures leaves it out).
#
#   inventaire_add_test_suites(<target> [ENVIRONMENT <var=value>...])

set(_inventaire_list_suites "${CMAKE_CURRENT_LIST_DIR}/ListTestSuites.cmake")

function(inventaire_add_test_suites target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "ENVIRONMENT")
    set(suites_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake")
    set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake")
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND "${CMAKE_COMMAND}"
            "-DPROGRAM=$<TARGET_FILE:${target}>"
            "-DOUTPUT=${suites_file}"
            "-DENVIRONMENT=${arg_ENVIRONMENT}"
            -P "${_inventaire_list_suites}"
        VERBATIM)
    file(WRITE "${include_file}"
        "if(EXISTS \"${suites_file}\")\n"
        "    include(\"${suites_file}\")\n"
        "else()\n"
        "    add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\n"
        "endif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
