# Cross build of the gauge modules (and a console panelhost) as 32-bit
# Windows binaries with mingw-w64:
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/i686-w64-mingw32.cmake \
#         -DPANEL_WITH_DRAWING=OFF -DPANEL_WITH_TESTS=OFF -DPANEL_WITH_BENCH=OFF
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

set(PANEL_MINGW_PREFIX i686-w64-mingw32)
set(CMAKE_C_COMPILER ${PANEL_MINGW_PREFIX}-gcc)
set(CMAKE_CXX_COMPILER ${PANEL_MINGW_PREFIX}-g++)
set(CMAKE_RC_COMPILER ${PANEL_MINGW_PREFIX}-windres)
set(CMAKE_AR ${PANEL_MINGW_PREFIX}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${PANEL_MINGW_PREFIX}-ranlib CACHE FILEPATH "")

# Only the cross tree is searched, so that no header or library of the
# build machine slips into a Windows binary.
set(CMAKE_FIND_ROOT_PATH /usr/${PANEL_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# CLI11 is header-only: cmake/cli11/ hands the cross build a copy of just its
# headers instead of the host's whole include folder.
set(CLI11_DIR ${CMAKE_CURRENT_LIST_DIR}/cli11 CACHE PATH "CLI11 package for the cross build")

# The executables carry their C and C++ runtimes, so that a bare Windows
# (or Wine prefix) runs them without mingw's DLLs beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
