# Saving and loading a full configuration against plain write()/read() of the same bytes.
add_vexa_bench(config_bench ${CMAKE_CURRENT_LIST_DIR}/config_bench.cpp)
target_link_libraries(config_bench PRIVATE vexaconfig_core)
