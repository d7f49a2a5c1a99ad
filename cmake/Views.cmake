# SPDX-FileCopyrightText: 2026 The Quillmark developers
# SPDX-License-Identifier: MIT

# The views, read from their one list, data/views.txt, into four lists of the
# same length and order:
#   QUILLMARK_VIEW_NAMES         the names in the program (ViewPicture)
#   QUILLMARK_VIEW_FILES         the bitmap files
#   QUILLMARK_VIEW_ROLES         the roles in a few words
#   QUILLMARK_VIEW_DESCRIPTIONS  what each shows, in a sentence
# and their count, QUILLMARK_VIEW_COUNT, the last index QUILLMARK_VIEW_LAST.
# Editing the list configures the build anew. A line that does not read as a
# view stops the configure step, naming it.
set(QUILLMARK_VIEW_LIST ${PROJECT_SOURCE_DIR}/data/views.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${QUILLMARK_VIEW_LIST})

set(QUILLMARK_VIEW_NAMES)
set(QUILLMARK_VIEW_FILES)
set(QUILLMARK_VIEW_ROLES)
set(QUILLMARK_VIEW_DESCRIPTIONS)
file(STRINGS ${QUILLMARK_VIEW_LIST} view_lines ENCODING UTF-8)
foreach(line IN LISTS view_lines)
    if(line MATCHES "^[ \t]*(#|$)")
        continue()
    endif()
    # A field holds no quote, backslash or bar, so that it goes into a C++
    # string, a manual page and a shell word as it is.
    set(field "[ \t]*([^\"\\\\|]*[^\"\\\\| \t])[ \t]*")
    if(NOT line MATCHES "^[ \t]*([A-Z][A-Za-z0-9]*)[ \t]*\\|${field}\\|${field}\\|${field}$")
        message(FATAL_ERROR "${QUILLMARK_VIEW_LIST}: not a view (NAME | FILE | ROLE | DESCRIPTION): ${line}")
    endif()
    set(name ${CMAKE_MATCH_1})
    set(file ${CMAKE_MATCH_2})
    set(role "${CMAKE_MATCH_3}")
    set(description "${CMAKE_MATCH_4}")
    if(name IN_LIST QUILLMARK_VIEW_NAMES OR file IN_LIST QUILLMARK_VIEW_FILES)
        message(FATAL_ERROR "${QUILLMARK_VIEW_LIST}: a second view named ${name} or ${file}")
    endif()
    if(NOT file MATCHES "^[A-Za-z0-9_-]+\\.bmp$")
        message(FATAL_ERROR "${QUILLMARK_VIEW_LIST}: ${file} is not a plain name of a .bmp file")
    endif()
    # A line of the manual page that starts so is a request.
    if(role MATCHES "^[.']")
        message(FATAL_ERROR "${QUILLMARK_VIEW_LIST}: the role of ${name} starts with . or '")
    endif()
    list(APPEND QUILLMARK_VIEW_NAMES ${name})
    list(APPEND QUILLMARK_VIEW_FILES ${file})
    list(APPEND QUILLMARK_VIEW_ROLES "${role}")
    list(APPEND QUILLMARK_VIEW_DESCRIPTIONS "${description}")
endforeach()
list(LENGTH QUILLMARK_VIEW_NAMES QUILLMARK_VIEW_COUNT)
if(QUILLMARK_VIEW_COUNT EQUAL 0)
    message(FATAL_ERROR "${QUILLMARK_VIEW_LIST} names no view")
endif()
math(EXPR QUILLMARK_VIEW_LAST "${QUILLMARK_VIEW_COUNT} - 1")

# The list as the program holds it, a header of the content layer: the
# enumeration and, in its order, each view's file and description.
function(quillmark_write_view_header output)
    set(enumerators)
    set(entries)
    foreach(index RANGE ${QUILLMARK_VIEW_LAST})
        list(GET QUILLMARK_VIEW_NAMES ${index} name)
        list(GET QUILLMARK_VIEW_FILES ${index} file)
        list(GET QUILLMARK_VIEW_ROLES ${index} role)
        list(GET QUILLMARK_VIEW_DESCRIPTIONS ${index} description)
        string(APPEND enumerators "    ${name}, // ${role}\n")
        string(APPEND entries "    {ViewPicture::${name}, \"${file}\", \"${description}\"},\n")
    endforeach()
    file(CONFIGURE OUTPUT ${output} CONTENT [[
// Made by the configure step from data/views.txt, the one list of the views:
// edit that, not this.

#pragma once

#include <array>

// The prepared views of the test suite, each a bitmap file read by its bare
// name from the current folder.
enum class ViewPicture {
@enumerators@};

struct ViewFile
{
    ViewPicture view;
    // The file name, exactly as it is looked up.
    const char *fileName;
    // What the picture shows, in words for those who cannot see it.
    const char *description;
};

// Every view, in the order of the enumeration.
inline constexpr std::array<ViewFile, @QUILLMARK_VIEW_COUNT@> ViewFiles{{
@entries@}};
]] @ONLY)
endfunction()
