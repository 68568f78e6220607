# Reads the gauge list (PANEL_GAUGES, entries "folder:module,module", or
# "folder:module:not_on_default_panel" for a gauge that is built and shipped
# but that a panel carries only when asked for) into
#   PANEL_GAUGE_FOLDERS          the gauge folders, in list order
#   PANEL_MODULES                every module built and shipped, in list order
#   PANEL_DEFAULT_MODULES        the default panel: the unmarked ones, in list order
#   PANEL_<folder>_MODULES       the modules one folder builds
# and writes the same lists for the C++ code (target panel_gauge_list):
# default_panel.h, the default panel alone, so that adding a gauge off the
# default panel leaves it (and the host code that includes it) untouched,
# and gauge_list.h, every module.
set(PANEL_GAUGE_FOLDERS "")
set(PANEL_MODULES "")
set(PANEL_DEFAULT_MODULES "")
foreach(entry ${PANEL_GAUGES})
  if(NOT entry MATCHES "^([A-Za-z0-9_]+):([A-Za-z0-9_,]+)(:not_on_default_panel)?$")
    message(FATAL_ERROR "PANEL_GAUGES: '${entry}' is not folder:module[,module...][:not_on_default_panel]")
  endif()
  set(folder ${CMAKE_MATCH_1})
  string(REPLACE "," ";" modules "${CMAKE_MATCH_2}")
  set(on_default_panel TRUE)
  if(CMAKE_MATCH_3)
    set(on_default_panel FALSE)
  endif()
  list(APPEND PANEL_GAUGE_FOLDERS ${folder})
  set(PANEL_${folder}_MODULES ${modules})
  foreach(module ${modules})
    if(module IN_LIST PANEL_MODULES)
      message(FATAL_ERROR "PANEL_GAUGES: module ${module} is listed twice")
    endif()
    list(APPEND PANEL_MODULES ${module})
    if(on_default_panel)
      list(APPEND PANEL_DEFAULT_MODULES ${module})
    endif()
  endforeach()
endforeach()
if(NOT PANEL_DEFAULT_MODULES)
  message(FATAL_ERROR "PANEL_GAUGES: no gauge is on the default panel")
endif()

# The C++ view: string rows for a constexpr array.
function(panel_module_rows out)
  set(rows "")
  foreach(module ${ARGN})
    string(APPEND rows "    \"${module}\",\n")
  endforeach()
  set(${out} "${rows}" PARENT_SCOPE)
endfunction()
panel_module_rows(module_rows ${PANEL_MODULES})
panel_module_rows(default_module_rows ${PANEL_DEFAULT_MODULES})
list(JOIN PANEL_MODULES ", " PANEL_MODULE_NAMES)
list(JOIN PANEL_DEFAULT_MODULES ", " PANEL_DEFAULT_MODULE_NAMES)
set(PANEL_GAUGE_LIST_DIR ${PROJECT_BINARY_DIR}/gauge_list)
configure_file(${CMAKE_CURRENT_LIST_DIR}/gauge_list.h.in ${PANEL_GAUGE_LIST_DIR}/gauge_list.h @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/default_panel.h.in ${PANEL_GAUGE_LIST_DIR}/default_panel.h @ONLY)
add_library(panel_gauge_list INTERFACE)
target_include_directories(panel_gauge_list INTERFACE ${PANEL_GAUGE_LIST_DIR})

# Every listed module must be built by its folder, and only those.
function(panel_check_gauge_modules)
  foreach(module ${PANEL_MODULES})
    if(NOT TARGET ${module})
      message(FATAL_ERROR "PANEL_GAUGES lists ${module}, but no gauge folder builds it (add_gauge_module)")
    endif()
  endforeach()
endfunction()
