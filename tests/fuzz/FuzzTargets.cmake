# Builds the fuzz targets with clang in their own build folder and runs each from the test command
# for a bounded time. Included by tests/CMakeLists.txt.
find_program(BRINDLESTAVE_FUZZ_CXX clang++-14)
find_program(BRINDLESTAVE_FUZZ_CC clang-14)

if(NOT BRINDLESTAVE_FUZZ_CXX OR NOT BRINDLESTAVE_FUZZ_CC)
    message(WARNING "clang-14 not found: the fuzz tests are left out (scripts/setup.sh installs it)")
    return()
endif()

include(ExternalProject)
set(fuzzBuildDir "${CMAKE_BINARY_DIR}/fuzz")

ExternalProject_Add(brindlestave_fuzzers
    SOURCE_DIR "${CMAKE_CURRENT_LIST_DIR}"
    BINARY_DIR "${fuzzBuildDir}"
    CMAKE_GENERATOR Ninja
    CMAKE_ARGS
        -DCMAKE_BUILD_TYPE=Release
        -DCMAKE_C_COMPILER=${BRINDLESTAVE_FUZZ_CC}
        -DCMAKE_CXX_COMPILER=${BRINDLESTAVE_FUZZ_CXX}
        -DCMAKE_C_COMPILER_LAUNCHER=${CCACHE_PROGRAM}
        -DCMAKE_CXX_COMPILER_LAUNCHER=${CCACHE_PROGRAM}
        -DBRINDLESTAVE_SOURCE_DIR=${PROJECT_SOURCE_DIR}
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    USES_TERMINAL_BUILD ON)

add_test(NAME Fuzz.ReplyParsing
    COMMAND sh "${CMAKE_CURRENT_LIST_DIR}/run-fuzzer.sh"
        "${fuzzBuildDir}/reply_parsing_fuzzer"
        "${CMAKE_CURRENT_LIST_DIR}/corpus/reply_parsing"
        "${CMAKE_CURRENT_LIST_DIR}/reply_parsing.dict"
        55
        "${fuzzBuildDir}/run/reply_parsing")
set_tests_properties(Fuzz.ReplyParsing PROPERTIES LABELS fuzz TIMEOUT 240)
