# VX_AXSA_PutCmdEx round trips through libVexa and libVX20Mst against the link simulator's axis
# model at a 1 ms cycle: 1 process and 4 processes on one JNo, and 2 JNos in parallel.
add_vexa_bench(axsa_bench ${CMAKE_CURRENT_LIST_DIR}/axsa_bench.cpp)
target_include_directories(axsa_bench PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(axsa_bench PRIVATE vexa_link ${CMAKE_DL_LIBS})
target_compile_definitions(axsa_bench PRIVATE VEXA_LIBRARY="$<TARGET_FILE:Vexa>")
add_dependencies(axsa_bench Vexa VX20Mst)
