# cmake -DPANELHOST=exe -DHELP2MAN=help2man -DOUT_DIR=dir -P command_docs.cmake
# Writes OUT_DIR/panelhost.1.gz, the manual made by help2man from
# `panelhost --help` with every command's own help as a section of its own,
# and OUT_DIR/panelhost.bash-completion from `panelhost completion bash`.
file(MAKE_DIRECTORY ${OUT_DIR})

function(run_panelhost out)
  execute_process(COMMAND ${PANELHOST} ${ARGN} OUTPUT_VARIABLE text RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "panelhost ${ARGN} failed (${status})")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Text as roff shows it verbatim: backslashes doubled, and a line that starts
# with a dot or a quote kept from being read as a request.
function(roff_verbatim text out)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

run_panelhost(help --help)
string(REGEX MATCH "Subcommands:\n(  [^\n]*\n)+" listing "${help}")
string(REGEX MATCHALL "\n  [a-z]+ " commands "${listing}")
set(include "[COMMANDS]\n")
foreach(command ${commands})
  string(STRIP "${command}" command)
  run_panelhost(command_help ${command} --help)
  # The exit status closes the main help already.
  string(REGEX REPLACE "\nExit status:.*$" "\n" command_help "${command_help}")
  roff_verbatim("${command_help}" command_help)
  string(APPEND include ".SS ${command}\n.nf\n${command_help}.fi\n")
endforeach()
file(WRITE ${OUT_DIR}/panelhost.include "${include}")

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
