# panel_add_version_resource(NAME): a VERSIONINFO resource with the project's
# version in NAME.gau, so that the simulator's folder shows which release a
# module is (Properties > Details on Windows, wrestool elsewhere).
function(panel_add_version_resource name)
  set(v ${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0)
  set(script "// Version of ${name}.\nLANGUAGE 9, 1\n
1 VERSIONINFO
FILEVERSION ${v}
PRODUCTVERSION ${v}
FILEOS 0x40004
FILETYPE 0x2
BEGIN
  BLOCK \"StringFileInfo\"
  BEGIN
    BLOCK \"040904B0\"
    BEGIN
      VALUE \"FileDescription\", \"${name} gauge module\"
      VALUE \"FileVersion\", \"${PROJECT_VERSION}\"
      VALUE \"InternalName\", \"${name}\"
      VALUE \"OriginalFilename\", \"${name}.gau\"
      VALUE \"ProductName\", \"Panel instruments\"
      VALUE \"ProductVersion\", \"${PROJECT_VERSION}\"
    END
  END
  BLOCK \"VarFileInfo\"
  BEGIN
    VALUE \"Translation\", 0x409, 1200
  END
END
")
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${name}_version.rc)
  file(CONFIGURE OUTPUT ${rc} CONTENT "${script}" @ONLY)
  target_sources(${name} PRIVATE ${rc})
endfunction()
