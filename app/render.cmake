# `panelhost render`: draws the panel, or one gauge, after a cycle of a trace.
target_sources(panelhost PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/render_command.cpp)
target_link_libraries(panelhost PRIVATE host_render)
target_compile_definitions(panelhost PRIVATE PANEL_HAVE_RENDER_COMMAND)
