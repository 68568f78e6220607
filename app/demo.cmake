# `panelhost demo`: the built-in demo flight, drawn as an animation and a
# contact sheet. It needs the renderer, so a build without drawing has no
# demo command.
if(NOT TARGET host_render OR NOT TARGET host_demo)
  return()
endif()
find_package(PkgConfig REQUIRED)
pkg_check_modules(DEMO_PANGOCAIRO REQUIRED IMPORTED_TARGET pangocairo)
find_package(GIF REQUIRED)
target_sources(panelhost PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/demo_command.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/demo_gif.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/demo_sheet.cpp)
target_link_libraries(panelhost PRIVATE host_demo host_render GIF::GIF PkgConfig::DEMO_PANGOCAIRO)
target_compile_definitions(panelhost PRIVATE PANEL_HAVE_DEMO_COMMAND)
