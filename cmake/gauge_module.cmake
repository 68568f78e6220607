# add_gauge_module(NAME SOURCES src... [DEFINITIONS def...])
# Builds NAME.gau from the sources and the frame. It exports Linkage and
# ImportTable and nothing else. NAME must be on the gauge list (PANEL_GAUGES).
# Natively it also writes NAME.elements beside it: the element names, which
# the module does not carry (see frame/element_list.h).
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
    panel_add_element_list(${name} ${G_SOURCES} DEFINITIONS ${G_DEFINITIONS})
  endif()
endfunction()

# The gauge's sources once more, as a program that writes NAME.elements into
# the modules' folder; it runs on the build machine, so never in a
# cross-build.
function(panel_add_element_list name)
  cmake_parse_arguments(L "" "" "DEFINITIONS" ${ARGN})
  set(lister ${name}_element_lister)
  add_executable(${lister} ${L_UNPARSED_ARGUMENTS})
  target_link_libraries(${lister} PRIVATE gauge_frame)
  target_compile_definitions(${lister} PRIVATE ${L_DEFINITIONS} GAUGE_ELEMENT_LISTER)
  set_target_properties(${lister} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  set(list_file ${PANEL_BIN_DIR}/${name}.elements)
  add_custom_command(OUTPUT ${list_file} COMMAND ${lister} ${list_file} DEPENDS ${lister}
                     COMMENT "Listing the elements of ${name}")
  add_custom_target(${name}_elements ALL DEPENDS ${list_file})
  add_dependencies(${name} ${name}_elements)
endfunction()
