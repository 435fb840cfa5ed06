# The pictures and fonts compiled into the program (namespace BinaryData, target
# brindlestave_resources). Both are made during the build, into the build tree:
# - the pictures are drawn by src/resources/pictures/draw_pictures.py and converted by rsvg-convert;
# - the two Japanese interface faces are cut out of Debian's Noto Sans CJK collections by
#   src/resources/fonts/extract_japanese_face.py (HarfBuzz's hb-subset). Debian ships the collection in
#   Regular and Bold only, so the face that renders medium and bold text is cut from the Bold one.
# JUCE's juceaide then writes the BinaryData sources, whose data src/resources/binary_data_as_strings.py
# turns into string literals (a minute less to compile each face). juce_add_binary_data is not used
# because it wants its inputs to exist when CMake configures and does not notice when they change.

# A sanitizer build takes them from the plain build (its build folder, BRINDLESTAVE_PREBUILT_RESOURCES):
# they are the same bytes in every build, and making them again costs minutes.
set(BRINDLESTAVE_PREBUILT_RESOURCES "" CACHE PATH "The build folder of another build whose pictures and fonts to use")
if(BRINDLESTAVE_PREBUILT_RESOURCES)
    add_library(brindlestave_resources STATIC IMPORTED)
    set_target_properties(brindlestave_resources PROPERTIES
        IMPORTED_LOCATION "${BRINDLESTAVE_PREBUILT_RESOURCES}/libbrindlestave_resources.a"
        INTERFACE_INCLUDE_DIRECTORIES "${BRINDLESTAVE_PREBUILT_RESOURCES}/resources/BinaryData")
    return()
endif()

find_program(BRINDLESTAVE_RSVG_CONVERT rsvg-convert REQUIRED)
# Debian's interpreter: fontTools comes from the python3-fonttools package.
find_program(BRINDLESTAVE_SYSTEM_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
find_program(BRINDLESTAVE_HB_SUBSET hb-subset REQUIRED)

set(BRINDLESTAVE_CJK_FONT_FOLDER "/usr/share/fonts/opentype/noto" CACHE PATH "Folder of Debian's Noto Sans CJK collections")
foreach(weight Regular Bold)
    if(NOT EXISTS "${BRINDLESTAVE_CJK_FONT_FOLDER}/NotoSansCJK-${weight}.ttc")
        message(FATAL_ERROR "NotoSansCJK-${weight}.ttc not found in ${BRINDLESTAVE_CJK_FONT_FOLDER} (Debian package fonts-noto-cjk)")
    endif()
endforeach()

set(resources_source "${CMAKE_CURRENT_SOURCE_DIR}/src/resources")
set(resources_out "${CMAKE_CURRENT_BINARY_DIR}/resources")
file(MAKE_DIRECTORY "${resources_out}")

# The order of this list is the order of the resource table.
set(instrument_pictures
    instr_piano instr_chromatic instr_organ instr_guitar instr_bass instr_strings instr_ensemble
    instr_brass instr_reed instr_pipe instr_synthlead instr_synthpad instr_synthfx instr_ethnic
    instr_percussive instr_soundfx instr_drums)

set(picture_files "${resources_out}/brindlestave-logo.png" "${resources_out}/brindlestave-icon.png")
foreach(picture IN LISTS instrument_pictures)
    list(APPEND picture_files "${resources_out}/${picture}.png")
endforeach()

add_custom_command(
    OUTPUT ${picture_files}
    COMMAND "${BRINDLESTAVE_SYSTEM_PYTHON}" "${resources_source}/pictures/draw_pictures.py"
            "${BRINDLESTAVE_RSVG_CONVERT}" "${resources_out}"
    # The logo and the icon are the same picture.
    COMMAND "${CMAKE_COMMAND}" -E copy "${resources_out}/brindlestave-icon.png" "${resources_out}/brindlestave-logo.png"
    DEPENDS "${resources_source}/pictures/draw_pictures.py"
    COMMENT "Drawing the program's pictures"
    VERBATIM)

set(font_files)
foreach(pair "Regular;Regular" "Bold;Medium")
    list(GET pair 0 source_weight)
    list(GET pair 1 target_weight)
    set(font_file "${resources_out}/NotoSansJP-${target_weight}.otf")
    add_custom_command(
        OUTPUT "${font_file}"
        COMMAND "${BRINDLESTAVE_SYSTEM_PYTHON}" "${resources_source}/fonts/extract_japanese_face.py"
                "${BRINDLESTAVE_HB_SUBSET}" "${BRINDLESTAVE_CJK_FONT_FOLDER}/NotoSansCJK-${source_weight}.ttc" "${font_file}"
        DEPENDS "${resources_source}/fonts/extract_japanese_face.py" "${BRINDLESTAVE_HB_SUBSET}"
                "${BRINDLESTAVE_CJK_FONT_FOLDER}/NotoSansCJK-${source_weight}.ttc"
        COMMENT "Extracting the Japanese face NotoSansJP-${target_weight}.otf"
        VERBATIM)
    list(APPEND font_files "${font_file}")
endforeach()

set(resource_files ${picture_files} ${font_files})
list(LENGTH resource_files resource_count)

set(binary_data_folder "${CMAKE_CURRENT_BINARY_DIR}/resources/BinaryData")
set(binary_data_sources "${binary_data_folder}/BinaryData.h")
foreach(index RANGE 1 ${resource_count})
    list(APPEND binary_data_sources "${binary_data_folder}/BinaryData${index}.cpp")
endforeach()

list(JOIN resource_files "\n" resource_list_text)
set(resource_list_file "${binary_data_folder}/input_file_list")
file(CONFIGURE OUTPUT "${resource_list_file}" CONTENT "${resource_list_text}\n")

add_custom_command(
    OUTPUT ${binary_data_sources}
    COMMAND juce::juceaide binarydata BinaryData BinaryData.h "${binary_data_folder}" "${resource_list_file}"
    COMMAND "${BRINDLESTAVE_SYSTEM_PYTHON}" "${resources_source}/binary_data_as_strings.py" "${binary_data_folder}"
    DEPENDS ${resource_files} "${resource_list_file}" "${resources_source}/binary_data_as_strings.py"
    COMMENT "Writing the BinaryData sources"
    VERBATIM)

add_library(brindlestave_resources STATIC ${binary_data_sources})
target_include_directories(brindlestave_resources INTERFACE "${binary_data_folder}")
target_compile_features(brindlestave_resources PRIVATE cxx_std_17)
