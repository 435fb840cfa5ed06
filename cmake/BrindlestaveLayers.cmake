# The program's layers. Each layer is an object library of the source folders it owns, and it sees
# only the headers of the layers below it: it compiles against an include folder of its own that
# holds links to exactly those headers (never src/ itself), so an include in the wrong direction
# fails the build with "No such file or directory". The layers are bundled into the static library
# brindlestave_core, which links the framework (brindlestave_framework).
#
#   shell       app/ (start-up, main window, command line, headless modes)
#   staging     viewstaging/ (the named states "--ui-view" brings the windows into for screenshots);
#               above the interface, so that only the shell's "--ui-view" path reaches it
#   ui          main/ and the views it owns (editors/, mixing/, assistant/, settings/, and the
#               export dialog in export/dialog/); the views and the main component call each other,
#               so they form one layer
#   export      export/ (offline render, file writers, MIDI files)
#   ai          ai/ and its sub-folders (prompts, transports, parsing, applying, account, secrets)
#   audio       audio/ (engine, plug-in host, synthesisers, recorders, MIDI input)
#   model       model/ (the song document, project files, libraries, backups)
#   foundation  app/foundation/ (data folder, settings, texts, theme, atomic files, JSON readers)

set(BRINDLESTAVE_LAYER_ORDER foundation model audio ai export ui staging shell)

set(BRINDLESTAVE_LAYER_foundation_DIRS app/foundation)
set(BRINDLESTAVE_LAYER_foundation_USES)
set(BRINDLESTAVE_LAYER_model_DIRS model)
set(BRINDLESTAVE_LAYER_model_USES foundation)
set(BRINDLESTAVE_LAYER_audio_DIRS audio)
set(BRINDLESTAVE_LAYER_audio_USES model foundation)
set(BRINDLESTAVE_LAYER_ai_DIRS ai ai/account ai/secrets ai/transport ai/prompts ai/compose ai/parsing ai/apply)
set(BRINDLESTAVE_LAYER_ai_USES model foundation)
set(BRINDLESTAVE_LAYER_export_DIRS export)
set(BRINDLESTAVE_LAYER_export_USES audio model foundation)
set(BRINDLESTAVE_LAYER_ui_DIRS main editors mixing assistant settings export/dialog)
set(BRINDLESTAVE_LAYER_ui_USES export ai audio model foundation)
set(BRINDLESTAVE_LAYER_staging_DIRS viewstaging)
set(BRINDLESTAVE_LAYER_staging_USES ui export ai audio model foundation)
set(BRINDLESTAVE_LAYER_shell_DIRS app)
set(BRINDLESTAVE_LAYER_shell_USES staging ui export ai audio model foundation)

# The fuzz build compiles only the framework's core modules (BRINDLESTAVE_JUCE_CORE_MODULES): the files
# of its layers that need others are left out of it (the fuzz targets do not reach them).
set(BRINDLESTAVE_FUZZ_LEFT_OUT app/foundation/Theme.cpp app/foundation/PathClippingRenderer.cpp app/foundation/X11WindowStacking.cpp app/foundation/X11WindowMapping.cpp
    app/foundation/X11FrameExtents.cpp
    app/foundation/X11ErrorHandler.cpp
    app/foundation/X11EventReading.cpp
    app/foundation/X11PointerReading.cpp
    app/foundation/X11PropertyReading.cpp
    app/foundation/ModalWindowFocus.cpp
    app/foundation/WindowPlacement.cpp
    ai/prompts/MidiFilePromptSummary.cpp)

# Read the framework's table of X functions, whose header needs the X headers before the
# framework's own: compiled together in a batch of their own (batch "x11"), apart from the files
# that read the framework without them.
set(BRINDLESTAVE_X11_BATCH_SOURCES app/foundation/X11WindowStacking.cpp app/foundation/X11WindowMapping.cpp
    app/foundation/X11FrameExtents.cpp app/foundation/X11EventReading.cpp app/foundation/X11PointerReading.cpp
    app/foundation/X11PropertyReading.cpp)
# Reads the X headers alone, whose names clash with the framework's: compiled alone.
set(BRINDLESTAVE_ALONE_SOURCES app/foundation/X11ErrorHandler.cpp)

# The sources of a layer (its folders, not their sub-folders), without the program's entry point.
function(brindlestave_layer_sources layer out)
    set(sources)
    foreach(dir IN LISTS BRINDLESTAVE_LAYER_${layer}_DIRS)
        file(GLOB found CONFIGURE_DEPENDS
            "${PROJECT_SOURCE_DIR}/src/${dir}/*.cpp"
            "${PROJECT_SOURCE_DIR}/src/${dir}/*.h")
        list(APPEND sources ${found})
    endforeach()
    list(FILTER sources EXCLUDE REGEX ".*/src/app/EntryPoint\\.cpp$")
    foreach(alone IN LISTS BRINDLESTAVE_ALONE_SOURCES)
        set_source_files_properties("${PROJECT_SOURCE_DIR}/src/${alone}" PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endforeach()
    foreach(x11 IN LISTS BRINDLESTAVE_X11_BATCH_SOURCES)
        set_source_files_properties("${PROJECT_SOURCE_DIR}/src/${x11}" PROPERTIES BRINDLESTAVE_BATCH x11)
    endforeach()
    if(BRINDLESTAVE_PARTS STREQUAL "fuzz")
        foreach(leftOut IN LISTS BRINDLESTAVE_FUZZ_LEFT_OUT)
            list(REMOVE_ITEM sources "${PROJECT_SOURCE_DIR}/src/${leftOut}")
        endforeach()
    endif()
    set(${out} ${sources} PARENT_SCOPE)
endfunction()

# Fills <build>/layers/<layer>/ with links to the headers the layer may include.
function(brindlestave_layer_include_folder layer out)
    set(folder "${CMAKE_BINARY_DIR}/layers/${layer}")
    file(REMOVE_RECURSE "${folder}")
    foreach(visible IN ITEMS ${layer} ${BRINDLESTAVE_LAYER_${layer}_USES})
        foreach(dir IN LISTS BRINDLESTAVE_LAYER_${visible}_DIRS)
            file(GLOB headers CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/src/${dir}/*.h")
            foreach(header IN LISTS headers)
                get_filename_component(name "${header}" NAME)
                file(MAKE_DIRECTORY "${folder}/${dir}")
                file(CREATE_LINK "${header}" "${folder}/${dir}/${name}" SYMBOLIC)
            endforeach()
        endforeach()
    endforeach()
    set(${out} "${folder}" PARENT_SCOPE)
endfunction()

# Creates brindlestave_layer_<name> for each layer named (in BRINDLESTAVE_LAYER_ORDER) and adds its
# objects to `core`. Every layer compiles against the framework, with the program's own options.
function(brindlestave_add_layers core)
    foreach(layer IN LISTS ARGN)
        brindlestave_layer_sources(${layer} sources)
        if(NOT sources)
            continue()
        endif()
        brindlestave_layer_include_folder(${layer} includeFolder)
        set(target brindlestave_layer_${layer})
        add_library(${target} OBJECT)
        brindlestave_add_batched_sources(${target} ${sources})
        target_include_directories(${target} PRIVATE "${includeFolder}")
        target_link_libraries(${target} PRIVATE brindlestave_framework)
        if(TARGET brindlestave_resources)
            target_include_directories(${target} PRIVATE
                $<TARGET_PROPERTY:brindlestave_resources,INTERFACE_INCLUDE_DIRECTORIES>)
            add_dependencies(${target} brindlestave_resources)
        endif()
        brindlestave_own_target(${target})
        target_sources(${core} PRIVATE $<TARGET_OBJECTS:${target}>)
    endforeach()
endfunction()
