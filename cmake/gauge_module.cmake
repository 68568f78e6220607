# add_gauge_module(NAME SOURCES src... [DEFINITIONS def...])
# Builds NAME.gau from the sources and the frame. It exports Linkage and
# ImportTable and nothing else.
function(add_gauge_module name)
  cmake_parse_arguments(G "" "" "SOURCES;DEFINITIONS" ${ARGN})
  add_library(${name} MODULE ${G_SOURCES})
  target_link_libraries(${name} PRIVATE gauge_frame)
  target_compile_definitions(${name} PRIVATE ${G_DEFINITIONS})
  set_target_properties(${name} PROPERTIES
    PREFIX "" SUFFIX ".gau" OUTPUT_NAME ${name}
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  if(WIN32)
    target_link_options(${name} PRIVATE -static-libgcc -static-libstdc++ -static)
    target_link_libraries(${name} PRIVATE winmm)
    if(COMMAND panel_add_gauge_resources)
      panel_add_gauge_resources(${name})
    endif()
  else()
    # -Bsymbolic: the module's own Linkage and ImportTable are always the
    # ones it uses, whatever else the process defines.
    target_link_options(${name} PRIVATE -Wl,--version-script=${PROJECT_SOURCE_DIR}/frame/exports.map -Wl,-Bsymbolic)
  endif()
  set_property(GLOBAL APPEND PROPERTY PANEL_GAUGE_MODULES ${name})
endfunction()
