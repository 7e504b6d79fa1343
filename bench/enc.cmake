# The round trip of VX_ENC_PutCmd through libVexa and libVX20Mst against vexa-sim running at a
# 1, 2 and 5 ms link cycle, in link cycles, beside the link cycle as the application sees it.
add_vexa_bench(enc_bench ${CMAKE_CURRENT_LIST_DIR}/enc_bench.cpp)
target_include_directories(enc_bench PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(enc_bench PRIVATE ${CMAKE_DL_LIBS})
target_compile_definitions(enc_bench PRIVATE VEXA_LIBRARY="$<TARGET_FILE:Vexa>" VEXA_SIM="$<TARGET_FILE:vexa-sim>")
add_dependencies(enc_bench Vexa VX20Mst vexa-sim)
