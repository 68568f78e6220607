# CLI11 for the Windows cross build. The library is header-only; its headers
# are copied out of the build machine's include folder into the build tree,
# so the cross compiler sees CLI/ and nothing else from there.
set(CLI11_HEADER_SOURCE /usr/include/CLI CACHE PATH "Folder holding the CLI11 headers (CLI.hpp)")
if(NOT EXISTS ${CLI11_HEADER_SOURCE}/CLI.hpp)
  set(CLI11_FOUND FALSE)
  set(CLI11_NOT_FOUND_MESSAGE "no CLI.hpp in ${CLI11_HEADER_SOURCE} (install libcli11-dev)")
  return()
endif()
set(CLI11_STAGED_INCLUDE ${CMAKE_BINARY_DIR}/cli11-include)
file(COPY ${CLI11_HEADER_SOURCE} DESTINATION ${CLI11_STAGED_INCLUDE})
if(NOT TARGET CLI11::CLI11)
  add_library(CLI11::CLI11 INTERFACE IMPORTED)
  set_target_properties(CLI11::CLI11 PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${CLI11_STAGED_INCLUDE})
endif()
set(CLI11_FOUND TRUE)
