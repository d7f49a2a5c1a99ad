# SPDX-FileCopyrightText: 2026 The Quillmark developers
# SPDX-License-Identifier: MIT

# The resources of the Windows programs: the icon, made at build time from the
# project's SVG in the sizes Windows shows (16 px in a title bar to 256 px in a
# large icon view), the version information that the file's properties show,
# and the application manifest. Each program links them:
#
#   quillmark_windows_resources(TARGET DESCRIPTION "What the program is")
#
# Included for Windows builds only, by each folder that has a program.

find_program(QUILLMARK_RSVG_CONVERT rsvg-convert REQUIRED)
find_program(QUILLMARK_ICOTOOL icotool REQUIRED)

set(QUILLMARK_PRODUCT_NAME "H.248 TestSuite Quillmark")
set(QUILLMARK_COMPANY_NAME "The Quillmark developers")
set(QUILLMARK_COPYRIGHT "MIT licence, the Quillmark developers")

# One icon for every program; 256 px as PNG inside the .ico, as Windows expects
# it for that size, the others as bitmaps.
set(QUILLMARK_ICON ${PROJECT_BINARY_DIR}/windows/quillmark.ico)
set(_icon_svg ${PROJECT_SOURCE_DIR}/data/icons/org.quillmark.quillmark.svg)
set(_icon_pngs)
set(_icon_commands)
foreach(size 16 20 24 32 40 48 64 128 256)
    set(png ${PROJECT_BINARY_DIR}/windows/icon-${size}.png)
    list(APPEND _icon_commands COMMAND ${QUILLMARK_RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${_icon_svg})
    if(size EQUAL 256)
        list(APPEND _icon_pngs --raw=${png})
    else()
        list(APPEND _icon_pngs ${png})
    endif()
endforeach()
if(NOT TARGET quillmark_windows_icon)
    add_custom_command(OUTPUT ${QUILLMARK_ICON}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/windows
        ${_icon_commands}
        COMMAND ${QUILLMARK_ICOTOOL} --create --output=${QUILLMARK_ICON} ${_icon_pngs}
        DEPENDS ${_icon_svg}
        COMMENT "Making the Windows icon from ${_icon_svg}"
        VERBATIM)
    add_custom_target(quillmark_windows_icon DEPENDS ${QUILLMARK_ICON})
endif()

# The version resource takes four numbers.
math(EXPR _patch "0${PROJECT_VERSION_PATCH}")
set(QUILLMARK_VERSION_COMMAS "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${_patch},0")
set(QUILLMARK_VERSION_FOUR "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${_patch}.0")

function(quillmark_windows_resources target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "DESCRIPTION" "")
    get_target_property(output_name ${target} OUTPUT_NAME)
    if(NOT output_name)
        set(output_name ${target})
    endif()
    set(QUILLMARK_FILE_DESCRIPTION "${arg_DESCRIPTION}")
    set(QUILLMARK_ORIGINAL_FILENAME "${output_name}.exe")
    set(QUILLMARK_ASSEMBLY_NAME "org.quillmark.${target}")
    set(folder ${CMAKE_CURRENT_BINARY_DIR}/${target}-resources)
    set(QUILLMARK_MANIFEST ${folder}/${target}.manifest)
    configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/windows/program.manifest.in ${QUILLMARK_MANIFEST} @ONLY)
    configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/windows/program.rc.in ${folder}/${target}.rc @ONLY)
    set_source_files_properties(${folder}/${target}.rc PROPERTIES
        OBJECT_DEPENDS "${QUILLMARK_ICON};${QUILLMARK_MANIFEST}")
    target_sources(${target} PRIVATE ${folder}/${target}.rc)
    add_dependencies(${target} quillmark_windows_icon)
    # The same sources give the same program: no link time in the PE header,
    # and the import table in the same order wherever Qt lies.
    target_link_options(${target} PRIVATE -Wl,--no-insert-timestamp)
    if(QUILLMARK_QT_PREFIX)
        set_property(TARGET ${target} PROPERTY CXX_LINKER_LAUNCHER
            "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/windows/link-qt-relative;${QUILLMARK_QT_PREFIX}")
    endif()
endfunction()
