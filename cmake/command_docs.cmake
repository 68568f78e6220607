# cmake -DPANELHOST=exe -DHELP2MAN=help2man -DPYTHON=python3 -DOUT_DIR=dir -P command_docs.cmake
# Writes OUT_DIR/panelhost.1.gz, the manual made by help2man: the help
# texts of panelhost and of each command (command_docs.py turns them into
# roff) and the hand-written sections of panelhost.h2m; and
# OUT_DIR/panelhost.bash-completion from `panelhost completion bash`.
file(MAKE_DIRECTORY ${OUT_DIR})

function(run_panelhost out)
  execute_process(COMMAND ${PANELHOST} ${ARGN} OUTPUT_VARIABLE text RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "panelhost ${ARGN} failed (${status})")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

execute_process(COMMAND ${PYTHON} ${CMAKE_CURRENT_LIST_DIR}/command_docs.py ${PANELHOST}
                        ${CMAKE_CURRENT_LIST_DIR}/panelhost.h2m ${OUT_DIR}/panelhost.include
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "command_docs.py failed (${status})")
endif()

execute_process(
  COMMAND ${HELP2MAN} --no-info --section=1 "--name=load, drive, replay and draw the panel's gauge modules"
          --include=${OUT_DIR}/panelhost.include --output=${OUT_DIR}/panelhost.1 ${PANELHOST}
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "help2man failed (${status})")
endif()
# -n: no time stamp or file name in the archive, so a rebuild gives the same bytes.
execute_process(COMMAND gzip -9n -c ${OUT_DIR}/panelhost.1 OUTPUT_FILE ${OUT_DIR}/panelhost.1.gz RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "gzip failed (${status})")
endif()

run_panelhost(completion completion bash)
file(WRITE ${OUT_DIR}/panelhost.bash-completion "${completion}")
