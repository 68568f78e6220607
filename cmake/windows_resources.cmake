# Bitmaps of a Windows gauge module: every art/<gauge>/<id>.bmp (id in hex,
# e.g. 0x1100.bmp) becomes a BITMAP resource with that numeric id, language
# 1033, linked into <gauge>.gau. The panel loads them by id and language.
enable_language(RC)

include(${CMAKE_CURRENT_LIST_DIR}/gauge_art.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/version_resource.cmake)

# panel_add_gauge_resources(NAME): the bitmaps of art/NAME/.
function(panel_add_gauge_resources name)
  panel_add_version_resource(${name})
  panel_gauge_art_dir(${name} art_dir)
  # CONFIGURE_DEPENDS: a bitmap added later, even to a folder that is not
  # there yet, still reaches the module.
  file(GLOB bitmaps CONFIGURE_DEPENDS ${art_dir}/*.bmp)
  if(NOT bitmaps)
    message(FATAL_ERROR "${name}: no bitmaps in ${art_dir}; a Windows module carries its art")
    return()
  endif()
  list(SORT bitmaps)
  set(script "// Bitmaps of ${name}, from ${art_dir}.\nLANGUAGE 9, 1\n\n")
  set(seen_ids "")
  foreach(bitmap ${bitmaps})
    panel_bitmap_id(${bitmap} id)
    if(id IN_LIST seen_ids)
      message(FATAL_ERROR "${bitmap}: a second bitmap for resource id ${id}")
    endif()
    list(APPEND seen_ids ${id})
    math(EXPR hex "${id}" OUTPUT_FORMAT HEXADECIMAL)
    string(APPEND script "${id} BITMAP \"${bitmap}\"  // ${hex}\n")
  endforeach()
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${name}_bitmaps.rc)
  # Written only when it changes, so an unchanged folder rebuilds nothing.
  file(CONFIGURE OUTPUT ${rc} CONTENT "${script}" @ONLY)
  target_sources(${name} PRIVATE ${rc})
  # The script names the bitmaps by path, which no include scan sees.
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS "${bitmaps}")
endfunction()
