# SPDX-FileCopyrightText: 2026 The Quillmark developers
# SPDX-License-Identifier: MIT

# Cross-compiles for 64-bit Windows with Debian's MinGW-w64 (posix threads, so that
# std::thread and std::mutex work). Used for Qt itself and for this project.
#
# QUILLMARK_QT_PREFIX (cache or environment) names the Qt built for Windows; the
# host's Qt tools (moc, rcc, uic) come from QT_HOST_PATH, /usr by default.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

set(_mingw x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${_mingw}-windres)
set(CMAKE_AR ${_mingw}-gcc-ar-posix)
set(CMAKE_RANLIB ${_mingw}-gcc-ranlib-posix)

if(NOT QUILLMARK_QT_PREFIX AND DEFINED ENV{QUILLMARK_QT_PREFIX})
    set(QUILLMARK_QT_PREFIX "$ENV{QUILLMARK_QT_PREFIX}")
endif()
if(QUILLMARK_QT_PREFIX)
    set(QUILLMARK_QT_PREFIX "${QUILLMARK_QT_PREFIX}" CACHE PATH "Qt built for Windows")
    list(APPEND CMAKE_PREFIX_PATH "${QUILLMARK_QT_PREFIX}")
endif()
if(NOT QT_HOST_PATH)
    set(QT_HOST_PATH /usr CACHE PATH "Qt for the build machine, whose tools run here")
endif()
if(NOT QT_HOST_PATH_CMAKE_DIR)
    set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake CACHE PATH "")
endif()

# No folder of the build machine goes into a program (the file names of Qt's
# messages and assertions, debug information): the source and build folders are
# written as fixed names, so that builds in other folders give the same bytes and
# no user learns where it was built. The last map that matches wins, and the
# build folder may lie inside the source folder.
set(_prefix_maps "-ffile-prefix-map=${CMAKE_SOURCE_DIR}/=src/ -ffile-prefix-map=${CMAKE_BINARY_DIR}/=build/")
if(QUILLMARK_QT_PREFIX)
    string(APPEND _prefix_maps " -ffile-prefix-map=${QUILLMARK_QT_PREFIX}/=qt/")
endif()
set(CMAKE_C_FLAGS_INIT "${_prefix_maps}")
set(CMAKE_CXX_FLAGS_INIT "${_prefix_maps}")
# Nor the time of the link, which the linker writes into the PE header and the
# export table by default.
foreach(_kind EXE SHARED MODULE)
    set(CMAKE_${_kind}_LINKER_FLAGS_INIT "-Wl,--no-insert-timestamp")
endforeach()

set(CMAKE_FIND_ROOT_PATH /usr/${_mingw} ${QUILLMARK_QT_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Programs of the build (the tests under CTest) run under Wine, through the
# project's wrapper, with this Qt's DLLs.
if(NOT CMAKE_CROSSCOMPILING_EMULATOR AND QUILLMARK_QT_PREFIX)
    set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run;--qt;${QUILLMARK_QT_PREFIX}")
endif()
