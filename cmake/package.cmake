# make package: the Debian package of the native panel host (CPack DEB; its
# dependencies worked out by dpkg-shlibdeps from the libraries it links) and,
# when a Windows build is given (PANEL_WINDOWS_BIN_DIR), the simulator
# bundle: a zip laid out as the simulator's folder, and beside it a zip of
# the modules' debugging sections.
if(WIN32)
  return()
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME panel-instruments)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "cockpit gauge modules and panelhost, the panel host that replays and draws them")
set(CPACK_PACKAGE_DESCRIPTION "Five gauge modules (engine pressure ratio 1 and 2, altimeter, speeds unit,\n\
navigation display) and panelhost, which loads them, replays traces through\n\
them, draws the panel and runs a live bench in the browser.")
# The project maintains the package, not a person.
set(CPACK_PACKAGE_CONTACT "The panel instruments developers <panel-instruments@example.invalid>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR}/packages)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# `panelhost demo` encodes its film and preview with ffmpeg.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS ffmpeg)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
# panelhost's own library lives in lib/<project>/, not on the system's path.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PANEL_BIN_DIR})
include(CPack)

if(NOT PANEL_WINDOWS_BIN_DIR OR NOT TARGET gauge_interface)
  return()
endif()
get_filename_component(windows_bin ${PANEL_WINDOWS_BIN_DIR} ABSOLUTE BASE_DIR ${CMAKE_BINARY_DIR})
set(panel_modules ${PANEL_MODULES})
get_property(gauge_interface_args GLOBAL PROPERTY PANEL_GAUGE_INTERFACE_ARGS)
list(TRANSFORM panel_modules PREPEND ${windows_bin}/ OUTPUT_VARIABLE windows_modules)
list(TRANSFORM windows_modules APPEND .gau)
file(GLOB sounds CONFIGURE_DEPENDS ${PANEL_ART_DIR}/sound/*.wav)
set(bundle ${CPACK_OUTPUT_FILE_PREFIX}/${PROJECT_NAME}-${PROJECT_VERSION}-simulator.zip)
set(bundle_debug ${CPACK_OUTPUT_FILE_PREFIX}/${PROJECT_NAME}-${PROJECT_VERSION}-simulator-debug.zip)
find_program(PANEL_WINDOWS_OBJCOPY i686-w64-mingw32-objcopy)
if(NOT PANEL_WINDOWS_OBJCOPY)
  message(FATAL_ERROR "The simulator bundle needs i686-w64-mingw32-objcopy (Debian package binutils-mingw-w64-i686)")
endif()
# The inputs go through a file: lists do not survive a command line.
set(inputs ${CMAKE_BINARY_DIR}/simulator_bundle_inputs.cmake)
file(GENERATE OUTPUT ${inputs} CONTENT "set(GAUGE_INTERFACE \"$<TARGET_FILE:gauge_interface>;${gauge_interface_args}\")
set(WINDOWS_MODULES \"${windows_modules}\")
set(OBJCOPY \"${PANEL_WINDOWS_OBJCOPY}\")
set(ART_DIR \"${PANEL_ART_DIR}\")
set(STAGE \"${CMAKE_BINARY_DIR}/simulator_bundle\")
set(ZIP \"${bundle}\")
set(DEBUG_ZIP \"${bundle_debug}\")
")
add_custom_command(
  OUTPUT ${bundle} ${bundle_debug}
  COMMAND ${CMAKE_COMMAND} -DINPUTS=${inputs} -P ${CMAKE_CURRENT_LIST_DIR}/simulator_bundle.cmake
  DEPENDS gauge_interface ${panel_modules} ${windows_modules} ${sounds} ${inputs} ${CMAKE_CURRENT_LIST_DIR}/simulator_bundle.cmake
  COMMENT "Writing the simulator bundle ${bundle}")
add_custom_target(simulator_bundle ALL DEPENDS ${bundle} ${bundle_debug})
set_property(GLOBAL PROPERTY PANEL_SIMULATOR_BUNDLE ${bundle})
set_property(GLOBAL PROPERTY PANEL_SIMULATOR_BUNDLE_DEBUG ${bundle_debug})
