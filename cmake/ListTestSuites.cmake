# Run by inventaire_add_test_suites (TestSuites.cmake) after each build of a
# GoogleTest program: writes OUTPUT, the ctest tests of PROGRAM, one per
# test suite (label "suite") and one for its picture tests (label
# "pictures"), with ENVIRONMENT (a list of var=value) set for each.
#   cmake -DPROGRAM=... -DOUTPUT=... [-DENVIRONMENT=...] -P ListTestSuites.cmake

execute_process(COMMAND "${PROGRAM}" --gtest_list_tests
    OUTPUT_VARIABLE listing
    ERROR_VARIABLE errors
    RESULT_VARIABLE result
    TIMEOUT 60)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} --gtest_list_tests failed (${result}):\n${errors}")
endif()

# "Suite." lines, each followed by its tests indented by two spaces; a
# parameterised one carries a comment after its name.
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suites "")
set(pictures "")
set(suite "")
foreach(line IN LISTS lines)
    if(line MATCHES "^([^ #][^ ]*)\\.")
        set(suite "${CMAKE_MATCH_1}")
        list(APPEND suites "${suite}")
        set(checks_${suite} 0)
        set(pictures_${suite} "")
    elseif(suite AND line MATCHES "^  ([^ ]+)")
        set(test "${CMAKE_MATCH_1}")
        if(test STREQUAL "Screenshots" OR suite MATCHES "Screenshots$")
            list(APPEND pictures_${suite} "${suite}.${test}")
            list(APPEND pictures "${suite}.${test}")
        else()
            math(EXPR checks_${suite} "${checks_${suite}} + 1")
        endif()
    endif()
endforeach()

# One test: its name, its filter, its label.
set(script "")
macro(add_program_test name filter label)
    string(APPEND script
        "add_test([==[${name}]==] [==[${PROGRAM}]==] [==[--gtest_filter=${filter}]==])\n"
        "set_tests_properties([==[${name}]==] PROPERTIES LABELS ${label}"
        " ENVIRONMENT [==[${ENVIRONMENT}]==])\n")
endmacro()

foreach(suite IN LISTS suites)
    if(checks_${suite} EQUAL 0)
        continue()
    endif()
    set(filter "${suite}.*")
    if(pictures_${suite})
        list(JOIN pictures_${suite} ":" left_out)
        string(APPEND filter "-${left_out}")
    endif()
    add_program_test("${suite}" "${filter}" suite)
endforeach()
if(pictures)
    list(JOIN pictures ":" filter)
    get_filename_component(program_name "${PROGRAM}" NAME_WE)
    add_program_test("${program_name}_pictures" "${filter}" pictures)
endif()
file(WRITE "${OUTPUT}" "${script}")
