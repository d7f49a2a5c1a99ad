# SPDX-FileCopyrightText: 2026 The Quillmark developers
# SPDX-License-Identifier: MIT

# Packages what the install rules install. On Linux `cpack -G DEB` in the build folder
# (or `cpack --preset default`) makes a Debian package whose library dependencies
# dpkg-shlibdeps computes from the installed executable.
set(CPACK_PACKAGE_NAME quillmark)
set(CPACK_PACKAGE_VENDOR "The Quillmark developers")
set(CPACK_PACKAGE_CONTACT "The Quillmark developers <quillmark@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
# Lines of the long description, wrapped as Debian's tools show them.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
    "A desktop viewer that presents the outcome of an H.248 (Gateway Control"
    "Protocol) conformance test suite to a tester: a colour legend for the suite's"
    "containers and verdicts, the actions of a test session, a statistics list, a"
    "large picture of the suite and a table of test-case results. The views are"
    "bitmap files read from the folder the viewer is started in.")
set(CPACK_PACKAGE_INSTALL_DIRECTORY "Quillmark")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CHECKSUM SHA256)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The X11 platform plugin comes with libqt6gui6, which dpkg-shlibdeps finds; Wayland
# sessions run it through XWayland unless Qt's Wayland plugin is there.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS qt6-wayland)
# The layout's "Arial" is Liberation Sans on Debian; without it a face of other
# metrics stands in, and the statistics list cannot show a whole report line.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS fonts-liberation)

# The Windows folder's README, which names the views it holds beside the viewer
# (scripts/windows ships it).
if(WIN32)
    set(QUILLMARK_VIEWS_TEXT ${QUILLMARK_VIEW_FILES})
    list(POP_BACK QUILLMARK_VIEWS_TEXT last)
    list(JOIN QUILLMARK_VIEWS_TEXT ", " QUILLMARK_VIEWS_TEXT)
    if(QUILLMARK_VIEWS_TEXT)
        string(APPEND QUILLMARK_VIEWS_TEXT " and ")
    endif()
    string(APPEND QUILLMARK_VIEWS_TEXT ${last})
    configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/README.txt.in ${PROJECT_BINARY_DIR}/README.txt @ONLY)
endif()

if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    set(CPACK_GENERATOR DEB)
else()
    set(CPACK_GENERATOR ZIP)
endif()

include(CPack)
