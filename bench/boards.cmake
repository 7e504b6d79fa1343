# VX_inp of one word through libVX20Mst.so against a bare pread of 2 bytes of the same device file.
add_vexa_bench(boards_bench ${CMAKE_CURRENT_LIST_DIR}/boards_bench.cpp)
target_link_libraries(boards_bench PRIVATE vexa_device ${CMAKE_DL_LIBS})
target_compile_definitions(boards_bench PRIVATE VX20MST_LIBRARY="$<TARGET_FILE:VX20Mst>")
add_dependencies(boards_bench VX20Mst)
