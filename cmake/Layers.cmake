# SPDX-FileCopyrightText: 2026 The Quillmark developers
# SPDX-License-Identifier: MIT

# The program's layers, each a static library of its own. A layer exports only
# its own headers, so that a source including a header of a layer it does not
# link (one above it) fails to compile. The headers are reached by the paths
# the sources write ("controls/form.h"), through a folder under the build tree
# that holds, for each header of the layer, one that includes it.
#
#   quillmark_layer(NAME FOLDER [OBJECT] SOURCES file... [LINKS target...] [PRIVATE_LINKS target...]
#                   [GENERATED_HEADERS file...])
#
# FOLDER is the layer's folder below src/, the SOURCES are relative to it, and
# LINKS are the layers (and Qt modules) that its headers need. OBJECT makes the
# layer a set of objects that every program linking it takes whole (the top
# layer). GENERATED_HEADERS are headers that the configure step writes straight
# into the layer's folder under the build tree,
# ${QUILLMARK_LAYER_INCLUDES}/NAME/FOLDER/, before the layer is made.
#
# Two checks hold every layer to its place, in every configuration, since the
# compile of a source alone sees neither:
# - each header is compiled on its own, with only the include path that a
#   program linking the layer gets, so that a header no source of the layer
#   includes cannot reach up the layers through its includer's path
#   (NAME_headers);
# - each static layer is linked whole into a program of its own with only the
#   layers below it, so that a call of a function defined above it, through a
#   declaration of its own, fails to link (NAME_links).
set(QUILLMARK_LAYER_INCLUDES ${PROJECT_BINARY_DIR}/layers)
function(quillmark_layer name folder)
    cmake_parse_arguments(PARSE_ARGV 2 layer "OBJECT" ""
                          "SOURCES;LINKS;PRIVATE_LINKS;GENERATED_HEADERS")
    set(source_dir ${PROJECT_SOURCE_DIR}/src/${folder})
    set(include_root ${QUILLMARK_LAYER_INCLUDES}/${name})
    list(TRANSFORM layer_SOURCES PREPEND ${source_dir}/ OUTPUT_VARIABLE sources)
    list(TRANSFORM layer_GENERATED_HEADERS PREPEND ${include_root}/${folder}/ OUTPUT_VARIABLE generated)
    if(layer_OBJECT)
        add_library(${name} OBJECT ${sources} ${generated})
    else()
        add_library(${name} STATIC ${sources} ${generated})
    endif()
    set(headers ${layer_GENERATED_HEADERS})
    foreach(file IN LISTS layer_SOURCES)
        if(file MATCHES "\\.h$")
            file(CONFIGURE OUTPUT ${include_root}/${folder}/${file}
                 CONTENT "#include \"${source_dir}/${file}\"\n" @ONLY)
            list(APPEND headers ${file})
        endif()
    endforeach()
    target_include_directories(${name} PUBLIC ${include_root})
    target_link_libraries(${name}
        PUBLIC ${layer_LINKS}
        PRIVATE quillmark_warnings ${layer_PRIVATE_LINKS})

    # Each header alone, included by its path as a program writes it.
    set(check_dir ${QUILLMARK_LAYER_INCLUDES}/checks/${name})
    set(header_checks)
    foreach(file IN LISTS headers)
        file(CONFIGURE OUTPUT ${check_dir}/${file}.cpp CONTENT "#include \"${folder}/${file}\"\n" @ONLY)
        list(APPEND header_checks ${check_dir}/${file}.cpp)
    endforeach()
    if(header_checks)
        add_library(${name}_headers OBJECT ${header_checks})
        target_link_libraries(${name}_headers PRIVATE ${name} quillmark_warnings)
        set_target_properties(${name}_headers PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
    endif()

    if(NOT layer_OBJECT)
        file(CONFIGURE OUTPUT ${check_dir}/links.cpp CONTENT "int main()\n{\n    return 0;\n}\n" @ONLY)
        add_executable(${name}_links ${check_dir}/links.cpp)
        # A whole archive: main calls nothing, and every object of the layer
        # must find what it calls below.
        target_link_libraries(${name}_links PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${name}>" quillmark_warnings)
        set_target_properties(${name}_links PROPERTIES
            AUTOMOC OFF AUTOUIC OFF AUTORCC OFF
            RUNTIME_OUTPUT_DIRECTORY ${check_dir})
        if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang" AND NOT APPLE)
            target_link_options(${name}_links PRIVATE -Wl,--no-undefined)
        endif()
    endif()
endfunction()

# What the compiler cannot see of the layers (an include by a path through
# "..", by an absolute path or through a macro, a source no layer builds) is
# refused by scripts/check-layers, which every build runs whenever a source
# of src/ changes, so that no configuration builds past it. It needs Python,
# which the ci configuration requires.
find_package(Python3 COMPONENTS Interpreter)
add_feature_info(LayerIncludes Python3_Interpreter_FOUND
    "every build refuses an include past the layers' include paths (scripts/check-layers); needs python3")
function(quillmark_check_layer_includes)
    if(NOT Python3_Interpreter_FOUND)
        return()
    endif()
    file(GLOB_RECURSE layer_files CONFIGURE_DEPENDS
         ${PROJECT_SOURCE_DIR}/src/*.h ${PROJECT_SOURCE_DIR}/src/*.cpp ${PROJECT_SOURCE_DIR}/src/CMakeLists.txt)
    set(stamp ${QUILLMARK_LAYER_INCLUDES}/checks/includes.stamp)
    add_custom_command(OUTPUT ${stamp}
        COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/scripts/check-layers
        COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
        DEPENDS ${PROJECT_SOURCE_DIR}/scripts/check-layers ${layer_files}
        COMMENT "Checking the includes of the layers"
        VERBATIM)
    add_custom_target(quillmark_layer_includes ALL DEPENDS ${stamp})
endfunction()
