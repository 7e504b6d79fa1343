# The round trip of VX_ADA_GetVersion through libVexa and libVX20Mst against vexa-sim running at
# a 1, 2 and 5 ms link cycle, in link cycles, beside the link cycle as the application sees it;
# the compact analog unit's read after a write and write after a read whose answer is the word
# already there, beside a read answered by a changed word.
add_vexa_bench(ada_bench ${CMAKE_CURRENT_LIST_DIR}/ada_bench.cpp)
target_include_directories(ada_bench PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(ada_bench PRIVATE ${CMAKE_DL_LIBS})
target_compile_definitions(ada_bench PRIVATE VEXA_LIBRARY="$<TARGET_FILE:Vexa>" VEXA_SIM="$<TARGET_FILE:vexa-sim>")
add_dependencies(ada_bench Vexa VX20Mst vexa-sim)
