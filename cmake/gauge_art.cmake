# Where a gauge's bitmaps live and how a bitmap file names its resource id;
# shared by the Windows module build and the checks of the Windows modules.

# art/<gauge>/.
function(panel_gauge_art_dir name out)
  set(${out} ${PANEL_ART_DIR}/${name} PARENT_SCOPE)
endfunction()

# <id>.bmp with the id in hexadecimal, with or without 0x (0x1100.bmp, 1100.bmp).
function(panel_bitmap_id file out)
  get_filename_component(stem ${file} NAME_WE)
  string(TOLOWER ${stem} stem)
  if(NOT stem MATCHES "^(0x)?([0-9a-f]+)$")
    message(FATAL_ERROR "${file}: a bitmap's file name must be its resource id in hex (0x1100.bmp)")
  endif()
  math(EXPR id "0x${CMAKE_MATCH_2}" OUTPUT_FORMAT DECIMAL)
  if(id LESS 1 OR id GREATER 65535)
    message(FATAL_ERROR "${file}: resource id ${id} is outside 1..0xFFFF")
  endif()
  set(${out} ${id} PARENT_SCOPE)
endfunction()
