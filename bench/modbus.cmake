# vexa-modbus answering 125-register reads on loopback from a 504-unit link under vexa-sim,
# beside a bare libmodbus server answering the same read from memory, measured in the same run.
if(TARGET vexa-modbus)
  add_vexa_bench(modbus_bench ${CMAKE_CURRENT_LIST_DIR}/modbus_bench.cpp)
  target_include_directories(modbus_bench PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(modbus_bench PRIVATE vexa_support PkgConfig::LIBMODBUS ${CMAKE_DL_LIBS})
  target_compile_definitions(modbus_bench PRIVATE VEXA_LIBRARY="$<TARGET_FILE:Vexa>"
                             VEXA_SIM="$<TARGET_FILE:vexa-sim>" VEXA_MODBUS="$<TARGET_FILE:vexa-modbus>")
  add_dependencies(modbus_bench Vexa VX20Mst vexa-sim vexa-modbus)
endif()
