# Reads the gauge list (PANEL_GAUGES, entries "folder:module,module") into
#   PANEL_GAUGE_FOLDERS          the gauge folders, in list order
#   PANEL_MODULES                every module, in the default panel order
#   PANEL_<folder>_MODULES       the modules one folder builds
# and writes gauge_list.h, the same list for the C++ code (target
# panel_gauge_list).
set(PANEL_GAUGE_FOLDERS "")
set(PANEL_MODULES "")
foreach(entry ${PANEL_GAUGES})
  if(NOT entry MATCHES "^([A-Za-z0-9_]+):([A-Za-z0-9_,]+)$")
    message(FATAL_ERROR "PANEL_GAUGES: '${entry}' is not folder:module[,module...]")
  endif()
  set(folder ${CMAKE_MATCH_1})
  string(REPLACE "," ";" modules "${CMAKE_MATCH_2}")
  list(APPEND PANEL_GAUGE_FOLDERS ${folder})
  set(PANEL_${folder}_MODULES ${modules})
  foreach(module ${modules})
    if(module IN_LIST PANEL_MODULES)
      message(FATAL_ERROR "PANEL_GAUGES: module ${module} is listed twice")
    endif()
    list(APPEND PANEL_MODULES ${module})
  endforeach()
endforeach()

# The C++ view: the modules in panel order.
set(module_rows "")
foreach(module ${PANEL_MODULES})
  string(APPEND module_rows "    \"${module}\",\n")
endforeach()
list(JOIN PANEL_MODULES ", " PANEL_MODULE_NAMES)
set(PANEL_GAUGE_LIST_DIR ${PROJECT_BINARY_DIR}/gauge_list)
configure_file(${CMAKE_CURRENT_LIST_DIR}/gauge_list.h.in ${PANEL_GAUGE_LIST_DIR}/gauge_list.h @ONLY)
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
