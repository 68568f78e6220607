# Runs `panelhost demo` once into OUT for the output suite, its summary
# kept beside it: cmake -DPANELHOST=... -DOUT=... -P make_demo_outputs.cmake
file(REMOVE_RECURSE ${OUT})
execute_process(COMMAND ${PANELHOST} demo --out ${OUT} --trace-out ${OUT}/flight.csv
                OUTPUT_FILE ${OUT}.summary.txt RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "panelhost demo failed (${result})")
endif()
