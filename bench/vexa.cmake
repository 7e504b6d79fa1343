# VX_DIO_InData through libVexa and libVX20Mst on a virtual board, with the default log level and
# with logging off, against pread/write baselines; 1, 2 and 8 threads.
add_vexa_bench(vexa_bench ${CMAKE_CURRENT_LIST_DIR}/vexa_bench.cpp)
target_include_directories(vexa_bench PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(vexa_bench PRIVATE vexa_device ${CMAKE_DL_LIBS})
target_compile_definitions(vexa_bench PRIVATE VEXA_LIBRARY="$<TARGET_FILE:Vexa>")
add_dependencies(vexa_bench Vexa VX20Mst)
