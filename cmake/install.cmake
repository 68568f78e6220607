# Install layout (GNUInstallDirs): panelhost in bin/; its library, its
# drawing commands' module and the gauge modules in lib/<project>/; the art
# (and its sets drawn larger), the callouts and the live bench page in
# share/<project>/; the manual and the bash completion where man and bash
# look; the licence, the README, the user's guides and the starter files in
# share/doc/panel-instruments/.
# panelhost reaches its library (RUNPATH) and its modules and data through
# paths relative to its own bin/, so an installed prefix may be copied or
# moved anywhere.
if(WIN32)
  return()
endif()
include(GNUInstallDirs)

set(PANEL_INSTALL_MODULE_DIR ${CMAKE_INSTALL_LIBDIR}/${PROJECT_NAME})
set(PANEL_INSTALL_DATA_DIR ${CMAKE_INSTALL_DATADIR}/${PROJECT_NAME})
file(RELATIVE_PATH modules_from_bin ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR}/${PROJECT_NAME})
file(RELATIVE_PATH data_from_bin ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_DATADIR}/${PROJECT_NAME})

target_compile_definitions(panelhost_paths PRIVATE
  PANEL_INSTALLED_MODULES_DIR="${modules_from_bin}" PANEL_INSTALLED_DATA_DIR="${data_from_bin}")
set_target_properties(panelhost_installed PROPERTIES INSTALL_RPATH "$ORIGIN/${modules_from_bin}")
set(panel_modules ${PANEL_MODULES})
install(TARGETS panelhost_installed RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS host_core ${panel_modules} LIBRARY DESTINATION ${PANEL_INSTALL_MODULE_DIR})
# The drawing commands' module, beside the modules where panelhost looks for it.
if(TARGET panelhost_drawing)
  set_target_properties(panelhost_drawing PROPERTIES INSTALL_RPATH "$ORIGIN" BUILD_WITH_INSTALL_RPATH ON)
  install(TARGETS panelhost_drawing LIBRARY DESTINATION ${PANEL_INSTALL_MODULE_DIR})
endif()
# Each module's element names, which panelhost looks for beside it.
list(TRANSFORM panel_modules REPLACE "(.+)" "${PANEL_BIN_DIR}/\\1.elements" OUTPUT_VARIABLE panel_element_lists)
install(FILES ${panel_element_lists} DESTINATION ${PANEL_INSTALL_MODULE_DIR})
install(DIRECTORY ${PANEL_ART_DIR}/ DESTINATION ${PANEL_INSTALL_DATA_DIR}/art
        FILES_MATCHING PATTERN "*.bmp" PATTERN "*.wav")
# The art drawn at 2x, 3x and 4x for larger pictures (mostly transparent:
# the package holds them in well under a megabyte).
if(TARGET art_sets)
  install(DIRECTORY ${PANEL_ART_SETS_DIR}/ DESTINATION ${PANEL_INSTALL_DATA_DIR}/art-sets
          FILES_MATCHING PATTERN "*.bmp")
endif()
set(serve_page_dir ${PROJECT_SOURCE_DIR}/app/serve/page)
if(TARGET host_render AND NOT WIN32)
  install(DIRECTORY ${serve_page_dir}/ DESTINATION ${PANEL_INSTALL_DATA_DIR}/serve_page)
endif()
# The FlightGear generic-protocol file whose datagrams feed the live bench.
install(FILES ${PROJECT_SOURCE_DIR}/flightgear/panel-instruments.xml DESTINATION ${PANEL_INSTALL_DATA_DIR}/flightgear)

# The manual (help2man, from the help texts and the hand-written sections)
# and the completion script, both written from the built panelhost itself.
find_program(PANEL_HELP2MAN help2man)
if(NOT PANEL_HELP2MAN)
  message(FATAL_ERROR "The manual needs help2man (Debian package help2man; tools/install-deps.sh build)")
endif()
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(command_docs ${CMAKE_BINARY_DIR}/command_docs)
add_custom_command(
  OUTPUT ${command_docs}/panelhost.1.gz ${command_docs}/panelhost.bash-completion
  COMMAND ${CMAKE_COMMAND} -DPANELHOST=$<TARGET_FILE:panelhost> -DHELP2MAN=${PANEL_HELP2MAN}
          -DPYTHON=${Python3_EXECUTABLE} -DOUT_DIR=${command_docs} -P ${CMAKE_CURRENT_LIST_DIR}/command_docs.cmake
  DEPENDS panelhost ${CMAKE_CURRENT_LIST_DIR}/command_docs.cmake ${CMAKE_CURRENT_LIST_DIR}/command_docs.py
          ${CMAKE_CURRENT_LIST_DIR}/panelhost.h2m
  COMMENT "Writing the panelhost manual and bash completion")
add_custom_target(panelhost_command_docs ALL
  DEPENDS ${command_docs}/panelhost.1.gz ${command_docs}/panelhost.bash-completion)
install(FILES ${command_docs}/panelhost.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${command_docs}/panelhost.bash-completion
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME panelhost)

# The user's documents, as Debian lays them out. The guides and the starter
# files are taken by pattern, so that a new guide or starter file is
# installed without a line here; docs/simulator.md is the simulator
# bundle's, not the host's.
set(PANEL_INSTALL_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/panel-instruments)
set(debian_copyright ${CMAKE_BINARY_DIR}/debian_copyright)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
# Debian's machine-readable copyright file from LICENSE: its copyright line,
# and its text as the Expat licence (blank lines as " .").
file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]+)" copyright_line "${licence}")
set(holders "${CMAKE_MATCH_1}")
string(REGEX REPLACE "^.*Copyright \\(c\\) [^\n]+\n\n" "" terms "${licence}")
string(STRIP "${terms}" terms)
string(REPLACE "\n\n" "\n.\n" terms "${terms}")
string(REPLACE "\n" "\n " terms "${terms}")
file(WRITE ${debian_copyright} "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: panel-instruments

Files: *
Copyright: ${holders}
License: Expat
 ${terms}
")
install(FILES ${debian_copyright} DESTINATION ${PANEL_INSTALL_DOC_DIR} RENAME copyright)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${PANEL_INSTALL_DOC_DIR})
file(GLOB user_guides CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/*.md ${PROJECT_SOURCE_DIR}/docs/*.png)
list(FILTER user_guides EXCLUDE REGEX "/simulator\\.md$")
install(FILES ${user_guides} DESTINATION ${PANEL_INSTALL_DOC_DIR}/docs)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION ${PANEL_INSTALL_DOC_DIR}/examples OPTIONAL)
