# SPDX-FileCopyrightText: 2026 The Quillmark developers
# SPDX-License-Identifier: MIT

# The program's layers, each a static library of its own. A layer exports only
# its own headers, so that a source including a header of a layer it does not
# link (one above it) fails to compile. The headers are reached by the paths
# the sources write ("controls/form.h"), through a folder under the build tree
# that holds, for each header of the layer, one that includes it.
#
#   quillmark_layer(NAME FOLDER [OBJECT] SOURCES file... [LINKS target...] [PRIVATE_LINKS target...])
#
# FOLDER is the layer's folder below src/, the SOURCES are relative to it, and
# LINKS are the layers (and Qt modules) that its headers need. OBJECT makes the
# top layer, which defines what the layers below declare (the window
# references), a set of objects that every program linking it takes whole, so
# that no order of archives on a link line can leave those symbols out.
function(quillmark_layer name folder)
    cmake_parse_arguments(PARSE_ARGV 2 layer "OBJECT" "" "SOURCES;LINKS;PRIVATE_LINKS")
    set(source_dir ${PROJECT_SOURCE_DIR}/src/${folder})
    set(include_root ${PROJECT_BINARY_DIR}/layers/${name})
    list(TRANSFORM layer_SOURCES PREPEND ${source_dir}/ OUTPUT_VARIABLE sources)
    if(layer_OBJECT)
        add_library(${name} OBJECT ${sources})
    else()
        add_library(${name} STATIC ${sources})
    endif()
    foreach(file IN LISTS layer_SOURCES)
        if(file MATCHES "\\.h$")
            file(CONFIGURE OUTPUT ${include_root}/${folder}/${file}
                 CONTENT "#include \"${source_dir}/${file}\"\n" @ONLY)
        endif()
    endforeach()
    target_include_directories(${name} PUBLIC ${include_root})
    target_link_libraries(${name}
        PUBLIC ${layer_LINKS}
        PRIVATE quillmark_warnings ${layer_PRIVATE_LINKS})
endfunction()
