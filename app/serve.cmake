# `panelhost serve`: the live panel bench in a browser (cpp-httplib, and the
# renderer for the pictures). Native builds only.
if(WIN32 OR NOT TARGET host_render)
  return()
endif()
find_package(PkgConfig REQUIRED)
pkg_check_modules(CPP_HTTPLIB IMPORTED_TARGET cpp-httplib)
if(NOT CPP_HTTPLIB_FOUND)
  message(WARNING "cpp-httplib not found (Debian: libcpp-httplib-dev): panelhost is built without the serve command")
  return()
endif()
find_package(Threads REQUIRED)

set(bench_demo_source bench_no_demo.cpp)
if(TARGET host_demo)
  set(bench_demo_source bench_demo_flight.cpp)
endif()
target_sources(panelhost PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/serve_command.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/bench_http.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/bench_panel_thread.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/bench_desk.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/bench_flight.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/${bench_demo_source}
  ${CMAKE_CURRENT_SOURCE_DIR}/bench_request.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/bench_sounds.cpp)
target_link_libraries(panelhost PRIVATE host_render PkgConfig::CPP_HTTPLIB Threads::Threads)
if(TARGET host_demo)
  target_link_libraries(panelhost PRIVATE host_demo)
endif()
target_compile_definitions(panelhost PRIVATE PANEL_HAVE_SERVE_COMMAND
  PANEL_BENCH_PAGE_DIR="${CMAKE_CURRENT_SOURCE_DIR}/bench_page")
set_property(GLOBAL PROPERTY PANEL_SERVE_COMMAND ON)
set_property(GLOBAL PROPERTY PANEL_BENCH_PAGE_DIR ${CMAKE_CURRENT_SOURCE_DIR}/bench_page)
