# add_gauge_module(NAME SOURCES src... [DEFINITIONS def...])
# Builds NAME.gau from the sources and the frame. It exports Linkage and
# ImportTable and nothing else. NAME must be on the gauge list (PANEL_GAUGES).
function(add_gauge_module name)
  cmake_parse_arguments(G "" "" "SOURCES;DEFINITIONS" ${ARGN})
  if(NOT name IN_LIST PANEL_MODULES)
    message(FATAL_ERROR "${name}: a gauge module that is not on the gauge list (PANEL_GAUGES in CMakeLists.txt)")
  endif()
  add_library(${name} MODULE ${G_SOURCES})
  target_link_libraries(${name} PRIVATE gauge_frame)
  target_compile_definitions(${name} PRIVATE ${G_DEFINITIONS})
  set_target_properties(${name} PROPERTIES
    PREFIX "" SUFFIX ".gau"
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  if(WIN32)
    target_link_options(${name} PRIVATE -static-libgcc -static-libstdc++ -static)
    target_link_libraries(${name} PRIVATE winmm)
    panel_add_gauge_resources(${name})
  else()
    # -Bsymbolic: the module's own Linkage and ImportTable are always the
    # ones it uses, whatever else the process defines.
    target_link_options(${name} PRIVATE -Wl,--version-script=${PROJECT_SOURCE_DIR}/frame/exports.map -Wl,-Bsymbolic)
  endif()
endfunction()
