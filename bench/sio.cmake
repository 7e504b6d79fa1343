# VX_SIO_PutData and VX_SIO_GetData through libVexa and libVX20Mst against vexa-sim at a 1 ms link
# cycle, in bytes per second against the handshake's bound, each direction alone and both at once.
add_vexa_bench(sio_bench ${CMAKE_CURRENT_LIST_DIR}/sio_bench.cpp)
target_include_directories(sio_bench PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(sio_bench PRIVATE ${CMAKE_DL_LIBS})
target_compile_definitions(sio_bench PRIVATE VEXA_LIBRARY="$<TARGET_FILE:Vexa>" VEXA_SIM="$<TARGET_FILE:vexa-sim>")
add_dependencies(sio_bench Vexa VX20Mst vexa-sim)
