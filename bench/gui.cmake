# Opening a document of 4 two-line boards (8 pages, 504 slot groups) in the VexaConfig windows.
if(TARGET vexaconfig_ui)
  add_vexa_bench(gui_bench ${CMAKE_CURRENT_LIST_DIR}/gui_bench.cpp)
  target_link_libraries(gui_bench PRIVATE vexaconfig_ui)
endif()
