tolvar_benchmark(bench_tolvar_server_gui SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_tolvar_server_gui.cpp
  DEPENDS tolvar::tolvar_server_gui tolvar::vudov_gui Qt5::Widgets)
# The log view against a plain text edit, fed by the control panel tests'
# stand-in server program.
tolvar_benchmark(bench_tolvar_server_gui_log_view SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_tolvar_server_gui_log_view.cpp
  DEPENDS tolvar::tolvar_server_gui Qt5::Widgets)
add_dependencies(bench_tolvar_server_gui_log_view tolvar_server_gui_server_stub)
target_compile_definitions(bench_tolvar_server_gui_log_view PRIVATE
  SERVER_STUB_PATH="$<TARGET_FILE:tolvar_server_gui_server_stub>")
