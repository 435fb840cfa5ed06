# The program's own unity build. A target's sources are compiled in batches: each batch is a file
# in the build folder that includes BRINDLESTAVE_UNITY_BATCH_SIZE sources, one after another, so the
# framework's headers (nearly all of a file's compile time) are read once per batch. The batch
# names its sources by paths relative to itself, so the compiler cache, which hashes paths relative
# to the checkout, serves a clone in any folder (CMake's own unity build writes absolute paths).
#
# The files of a batch share one translation unit: a file-local name (in an anonymous namespace or
# static) must not be declared by two files of a batch, nor a file-scope `using namespace` make
# another file's names ambiguous. A source with compile definitions of its own, or marked
# SKIP_UNITY_BUILD_INCLUSION, is compiled alone. Sources whose BRINDLESTAVE_BATCH property names a
# batch are compiled together in that batch of their own, apart from the others (for headers that
# must be read in a way the other files must not see).

# Adds `sources` (.cpp and .h, absolute paths) to `target`, the .cpp files in batches.
function(brindlestave_add_batched_sources target)
    if(NOT BRINDLESTAVE_UNITY_BUILD)
        target_sources(${target} PRIVATE ${ARGN})
        return()
    endif()
    set(folder "${CMAKE_CURRENT_BINARY_DIR}/batches/${target}")
    set(batches)
    set(content "")
    set(count 0)
    set(namedBatches)
    foreach(source IN LISTS ARGN)
        get_source_file_property(ownDefinitions "${source}" COMPILE_DEFINITIONS)
        get_source_file_property(alone "${source}" SKIP_UNITY_BUILD_INCLUSION)
        if(NOT source MATCHES "\\.cpp$" OR ownDefinitions OR alone)
            target_sources(${target} PRIVATE "${source}")
            continue()
        endif()
        file(RELATIVE_PATH relative "${folder}" "${source}")
        get_source_file_property(namedBatch "${source}" BRINDLESTAVE_BATCH)
        if(namedBatch)
            list(APPEND namedBatches ${namedBatch})
            string(APPEND namedContent_${namedBatch} "#include \"${relative}\"\n")
            continue()
        endif()
        string(APPEND content "#include \"${relative}\"\n")
        math(EXPR count "${count} + 1")
        if(count EQUAL BRINDLESTAVE_UNITY_BATCH_SIZE)
            brindlestave_write_batch("${folder}" "${content}" batches)
            set(content "")
            set(count 0)
        endif()
    endforeach()
    if(count GREATER 0)
        brindlestave_write_batch("${folder}" "${content}" batches)
    endif()
    list(REMOVE_DUPLICATES namedBatches)
    foreach(namedBatch IN LISTS namedBatches)
        brindlestave_write_batch("${folder}" "${namedContent_${namedBatch}}" batches)
    endforeach()
    target_sources(${target} PRIVATE ${batches})
    # GCC takes a type of an anonymous namespace used in an included file for a header's mistake.
    target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
endfunction()

# Writes the next batch file of `folder` (only when its text changed) and appends it to `list`.
function(brindlestave_write_batch folder content list)
    list(LENGTH ${list} index)
    set(file "${folder}/batch${index}.cpp")
    file(CONFIGURE OUTPUT "${file}" CONTENT "// Written by the build: a batch of sources compiled as one.\n${content}" @ONLY)
    list(APPEND ${list} "${file}")
    set(${list} ${${list}} PARENT_SCOPE)
endfunction()
