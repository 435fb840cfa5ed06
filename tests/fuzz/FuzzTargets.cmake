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
    SOURCE_DIR "${PROJECT_SOURCE_DIR}"
    BINARY_DIR "${fuzzBuildDir}"
    CMAKE_GENERATOR Ninja
    CMAKE_ARGS
        -DCMAKE_BUILD_TYPE=Release
        -DCMAKE_C_COMPILER=${BRINDLESTAVE_FUZZ_CC}
        -DCMAKE_CXX_COMPILER=${BRINDLESTAVE_FUZZ_CXX}
        -DBRINDLESTAVE_PARTS=fuzz
        -DBRINDLESTAVE_SANITIZE=address
    BUILD_COMMAND ${CMAKE_COMMAND} --build . --target reply_parsing_fuzzer reply_apply_fuzzer song_loading_fuzzer
                                                      midi_import_fuzzer audio_file_check_fuzzer
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    USES_TERMINAL_BUILD ON)

# CI gives the fuzzers one minute between them; each keeps its seed corpus in the repository.
# Usage of the script: <fuzzer> <seed folder> <dictionary or -> <seconds> <work folder>
foreach(entry
        "ReplyParsing;reply_parsing_fuzzer;reply_parsing;reply_parsing.dict;14"
        "ReplyApply;reply_apply_fuzzer;reply_apply;reply_parsing.dict;14"
        "SongLoading;song_loading_fuzzer;song_loading;song_loading.dict;12"
        "MidiImport;midi_import_fuzzer;midi_import;midi_import.dict;10"
        "AudioFileCheck;audio_file_check_fuzzer;audio_file_check;audio_file_check.dict;10")
    list(GET entry 0 testName)
    list(GET entry 1 fuzzer)
    list(GET entry 2 corpus)
    list(GET entry 3 dictionary)
    list(GET entry 4 seconds)
    add_test(NAME Fuzz.${testName}
        COMMAND sh "${CMAKE_CURRENT_LIST_DIR}/run-fuzzer.sh"
            "${fuzzBuildDir}/tests/fuzz/${fuzzer}"
            "${CMAKE_CURRENT_LIST_DIR}/corpus/${corpus}"
            "${CMAKE_CURRENT_LIST_DIR}/${dictionary}"
            ${seconds}
            "${fuzzBuildDir}/run/${fuzzer}")
    set_tests_properties(Fuzz.${testName} PROPERTIES LABELS fuzz TIMEOUT 240)
endforeach()
