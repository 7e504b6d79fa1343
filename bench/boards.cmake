# Board library calls against bare preads/pwrites of the same device bytes: VX_inp of one word
# through a one-call-per-access library (VX20Mst) and a per-word one (K2VXMst); VX_reset of a
# line through both (704 one-word calls on K2VXMst).
add_vexa_bench(boards_bench ${CMAKE_CURRENT_LIST_DIR}/boards_bench.cpp)
target_link_libraries(boards_bench PRIVATE vexa_device ${CMAKE_DL_LIBS})
target_compile_definitions(boards_bench PRIVATE BOARD_LIBRARY_DIR="$<TARGET_FILE_DIR:VX20Mst>")
add_dependencies(boards_bench VX20Mst K2VXMst)
