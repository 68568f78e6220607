# cmake -DINPUTS=inputs.cmake -P simulator_bundle.cmake
# (INPUTS sets GAUGE_INTERFACE, the tool and its arguments; WINDOWS_MODULES,
# the .gau files; OBJCOPY, the Windows tools' objcopy; ART_DIR; STAGE, a
# scratch folder; ZIP and DEBUG_ZIP, the files to write.)
# The simulator's folder as the gauges expect it, zipped: gauges/<gauge>.gau
# without their debugging sections, sound/<callout>.wav under the names the
# gauges play, and the list of named variables the rest of the panel must
# publish, with the CRLF line ends the simulator's users' editors expect.
# The debugging sections go to DEBUG_ZIP, gauges/<gauge>.gau.debug, each
# module naming its file (.gnu_debuglink).
include(${INPUTS})
set(text_name panel_instruments-variables.txt)
set(debug_stage ${STAGE}-debug)
file(REMOVE_RECURSE ${STAGE} ${debug_stage})
file(MAKE_DIRECTORY ${STAGE}/gauges ${STAGE}/sound ${debug_stage}/gauges)

function(run_objcopy)
  execute_process(COMMAND ${OBJCOPY} ${ARGN} RESULT_VARIABLE status ERROR_VARIABLE error)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "objcopy ${ARGN} failed (${status}): ${error}")
  endif()
endfunction()

foreach(module ${WINDOWS_MODULES})
  if(NOT EXISTS ${module})
    message(FATAL_ERROR "${module}: no such Windows module (make windows builds it)")
  endif()
  get_filename_component(name ${module} NAME)
  set(debug_file ${debug_stage}/gauges/${name}.debug)
  run_objcopy(--only-keep-debug ${module} ${debug_file})
  run_objcopy(--strip-debug --add-gnu-debuglink=${debug_file} ${module} ${STAGE}/gauges/${name})
endforeach()

list(GET GAUGE_INTERFACE 0 tool)
execute_process(COMMAND ${tool} callouts OUTPUT_VARIABLE callouts RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "gauge_interface callouts failed (${status})")
endif()
string(REGEX MATCHALL "[^\n]+" callouts "${callouts}")
foreach(callout ${callouts})
  # The catalogue's paths are relative to the simulator's folder; the art
  # folder holds the same files under sound/.
  if(NOT EXISTS ${ART_DIR}/${callout})
    message(FATAL_ERROR "${ART_DIR}/${callout}: no such callout file")
  endif()
  file(COPY ${ART_DIR}/${callout} DESTINATION ${STAGE}/sound)
endforeach()

execute_process(COMMAND ${GAUGE_INTERFACE} bundle-text ${STAGE}/${text_name} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "gauge_interface bundle-text failed (${status})")
endif()
file(READ ${STAGE}/${text_name} text)
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${STAGE}/${text_name} "${text}")

# Written beside and renamed, so that a failed run leaves no half a zip.
function(write_zip zip stage)
  get_filename_component(zip_dir ${zip} DIRECTORY)
  file(MAKE_DIRECTORY ${zip_dir})
  execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${zip}.part --format=zip --mtime=2000-01-01 ${ARGN}
                  WORKING_DIRECTORY ${stage} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "cannot write ${zip}")
  endif()
  file(RENAME ${zip}.part ${zip})
endfunction()
write_zip(${DEBUG_ZIP} ${debug_stage} gauges)
write_zip(${ZIP} ${STAGE} gauges sound ${text_name})
