# cmake -DINPUTS=inputs.cmake -P simulator_bundle.cmake
# (INPUTS sets GAUGE_INTERFACE, the tool and its arguments; WINDOWS_MODULES,
# the .gau files; ART_DIR; STAGE, a scratch folder; ZIP, the file to write.)
# The simulator's folder as the gauges expect it, zipped: gauges/<gauge>.gau,
# sound/<callout>.wav under the names the gauges play, and the list of named
# variables the rest of the panel must publish.
include(${INPUTS})
set(text_name panel_instruments-variables.txt)
file(REMOVE_RECURSE ${STAGE})
file(MAKE_DIRECTORY ${STAGE}/gauges ${STAGE}/sound)

foreach(module ${WINDOWS_MODULES})
  if(NOT EXISTS ${module})
    message(FATAL_ERROR "${module}: no such Windows module (make windows builds it)")
  endif()
  file(COPY ${module} DESTINATION ${STAGE}/gauges)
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

# Written beside and renamed, so that a failed run leaves no half a zip.
get_filename_component(zip_dir ${ZIP} DIRECTORY)
file(MAKE_DIRECTORY ${zip_dir})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${ZIP}.part --format=zip --mtime=2000-01-01 gauges sound ${text_name}
                WORKING_DIRECTORY ${STAGE} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cannot write ${ZIP}")
endif()
file(RENAME ${ZIP}.part ${ZIP})
