tolvar_benchmark(bench_vudov_gui SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_vudov_gui.cpp DEPENDS tolvar::vudov_gui Qt5::Svg)
# The style's gallery comes from the kit's tests, shared with its screenshots.
tolvar_benchmark(bench_vudov_gui_style
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_vudov_gui_style.cpp
          ${CMAKE_SOURCE_DIR}/devkit/vudov/vudov_gui/tests/style_gallery.cpp
  DEPENDS tolvar::vudov_gui Qt5::Widgets)
target_include_directories(bench_vudov_gui_style PRIVATE ${CMAKE_SOURCE_DIR}/devkit/vudov/vudov_gui/tests)
tolvar_benchmark(bench_vudov_gui_buttons SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_vudov_gui_buttons.cpp
  DEPENDS tolvar::vudov_gui Qt5::Widgets)
