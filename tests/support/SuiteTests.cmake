# Registers a GoogleTest binary with CTest one process per test suite (--gtest_filter=Suite.*),
# or one process per case for the suites that must run alone. The binary is asked for its cases
# when CTest runs (as gtest_discover_tests' PRE_TEST mode does), so a new case needs no new
# configure step.
#
#   brindlestave_add_suite_tests (TARGET target
#       [LAUNCHER command [argument...]]     runs each process through `command arguments binary args`
#       [ISOLATED regex...]                  suites run one process per case
#       [SUITE_PROPERTIES regex property value [regex property value ...]]
#       [SOURCE_LABELS label regex regexLeftOut [label regex regexLeftOut ...]])
#
# A regex is matched against the whole suite name ("Suite", "Instance/Suite"). Each suite is
# labelled with the sources of its cases (their paths under tests/, without extension), and with a
# SOURCE_LABELS label when one of those matches its regex and not its regexLeftOut. A suite's CTest
# test is named after the suite; an isolated suite's cases are named "Suite.Case" as before. A
# suite's test runs its cases one after another, so its time limit grows with the number of cases.
#
# In script mode (-P, from the include file CTest reads) it writes that file's tests.

if(CMAKE_SCRIPT_MODE_FILE OR BRINDLESTAVE_SUITES_DISCOVER)
    # Runs at CTest time: lists the cases, with the file each is written in, and writes add_test()
    # calls into SUITES_FILE.
    set(listingFile "${SUITES_FILE}.json")
    execute_process(COMMAND "${SUITES_BINARY}" --gtest_list_tests "--gtest_output=json:${listingFile}"
        OUTPUT_VARIABLE listingOutput
        ERROR_VARIABLE listingErrors
        RESULT_VARIABLE listed
        TIMEOUT 60)
    if(NOT listed EQUAL 0 OR NOT EXISTS "${listingFile}")
        message(FATAL_ERROR "${SUITES_BINARY} --gtest_list_tests failed (${listed}):\n${listingOutput}\n${listingErrors}")
    endif()
    file(READ "${listingFile}" listing)
    file(REMOVE "${listingFile}")

    set(suites "")
    string(JSON suiteCount LENGTH "${listing}" testsuites)
    if(suiteCount GREATER 0)
        math(EXPR lastSuite "${suiteCount} - 1")
        foreach(suiteIndex RANGE ${lastSuite})
            string(JSON suiteEntry GET "${listing}" testsuites ${suiteIndex})
            string(JSON suite GET "${suiteEntry}" name)
            list(APPEND suites "${suite}")
            string(JSON testCount LENGTH "${suiteEntry}" testsuite)
            math(EXPR lastTest "${testCount} - 1")
            foreach(testIndex RANGE ${lastTest})
                string(JSON case GET "${suiteEntry}" testsuite ${testIndex} name)
                string(JSON source GET "${suiteEntry}" testsuite ${testIndex} file)
                string(REGEX REPLACE "^(.*/)?tests/" "" source "${source}")
                string(REGEX REPLACE "\\.[^./]*$" "" source "${source}")
                list(APPEND "labels_${suite}" "${source}")
                set(rules ${SUITES_SOURCE_LABELS})
                while(rules)
                    list(POP_FRONT rules label pattern leftOut)
                    if(source MATCHES "${pattern}" AND NOT source MATCHES "${leftOut}")
                        list(APPEND "labels_${suite}" "${label}")
                    endif()
                endwhile()
                if(NOT case MATCHES "^DISABLED_" AND NOT suite MATCHES "(^|/)DISABLED_")
                    list(APPEND "cases_${suite}" "${case}")
                endif()
            endforeach()
            list(REMOVE_DUPLICATES "labels_${suite}")
        endforeach()
    endif()

    set(launcher "")
    foreach(part IN LISTS SUITES_LAUNCHER)
        string(APPEND launcher "[==[${part}]==] ")
    endforeach()
    set(out "")
    set(caseCount 0)
    foreach(suite IN LISTS suites)
        list(LENGTH "cases_${suite}" count)
        if(count EQUAL 0)
            continue()
        endif()
        math(EXPR caseCount "${caseCount} + ${count}")

        set(isolated FALSE)
        foreach(pattern IN LISTS SUITES_ISOLATED)
            if(suite MATCHES "^(${pattern})$")
                set(isolated TRUE)
            endif()
        endforeach()

        set(properties "")
        set(rules ${SUITES_PROPERTIES})
        while(rules)
            list(POP_FRONT rules pattern property value)
            if(NOT suite MATCHES "^(${pattern})$")
                continue()
            endif()
            if(property STREQUAL "LABELS")
                list(APPEND "labels_${suite}" "${value}")
            else()
                string(APPEND properties " [==[${property}]==] [==[${value}]==]")
            endif()
        endwhile()
        string(APPEND properties " LABELS [==[${labels_${suite}}]==]")

        if(isolated)
            foreach(case IN LISTS "cases_${suite}")
                set(name "${suite}.${case}")
                string(APPEND out "add_test([==[${name}]==] ${launcher}[==[${SUITES_BINARY}]==] [==[--gtest_filter=${name}]==])\n"
                                  "set_tests_properties([==[${name}]==] PROPERTIES TIMEOUT 300${properties})\n")
            endforeach()
        else()
            math(EXPR timeout "300 + 20 * ${count}")
            string(APPEND out "add_test([==[${suite}]==] ${launcher}[==[${SUITES_BINARY}]==] [==[--gtest_filter=${suite}.*]==])\n"
                              "set_tests_properties([==[${suite}]==] PROPERTIES TIMEOUT ${timeout}${properties})\n")
        endif()
    endforeach()
    string(PREPEND out "# ${caseCount} cases of ${SUITES_BINARY}\n")
    file(WRITE "${SUITES_FILE}" "${out}")
    return()
endif()

function(brindlestave_add_suite_tests)
    cmake_parse_arguments(PARSE_ARGV 0 arg "" "TARGET" "LAUNCHER;ISOLATED;SUITE_PROPERTIES;SOURCE_LABELS")
    set(base "${CMAKE_CURRENT_BINARY_DIR}/${arg_TARGET}_suites")
    set(testsFile "${base}_tests.cmake")
    string(CONCAT content
        "if(EXISTS \"$<TARGET_FILE:${arg_TARGET}>\")\n"
        "  if(NOT EXISTS \"${testsFile}\" OR\n"
        "     NOT \"${testsFile}\" IS_NEWER_THAN \"$<TARGET_FILE:${arg_TARGET}>\" OR\n"
        "     NOT \"${testsFile}\" IS_NEWER_THAN \"\${CMAKE_CURRENT_LIST_FILE}\")\n"
        "    set(BRINDLESTAVE_SUITES_DISCOVER TRUE)\n"
        "    set(SUITES_BINARY [==[$<TARGET_FILE:${arg_TARGET}>]==])\n"
        "    set(SUITES_FILE [==[${testsFile}]==])\n"
        "    set(SUITES_LAUNCHER [==[${arg_LAUNCHER}]==])\n"
        "    set(SUITES_ISOLATED [==[${arg_ISOLATED}]==])\n"
        "    set(SUITES_PROPERTIES [==[${arg_SUITE_PROPERTIES}]==])\n"
        "    set(SUITES_SOURCE_LABELS [==[${arg_SOURCE_LABELS}]==])\n"
        "    include([==[${CMAKE_CURRENT_FUNCTION_LIST_FILE}]==])\n"
        "  endif()\n"
        "  include(\"${testsFile}\")\n"
        "else()\n"
        "  add_test(${arg_TARGET}_NOT_BUILT ${arg_TARGET}_NOT_BUILT)\n"
        "endif()\n")
    file(GENERATE OUTPUT "${base}_include.cmake" CONTENT "${content}")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${base}_include.cmake")
endfunction()
