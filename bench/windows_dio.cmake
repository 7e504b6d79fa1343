# Under Wine: VX_DIO_InData through Vexa.dll and VX20Mst.dll on the virtual board device with
# logging off, against a bare positioned ReadFile of 2 bytes of the device file.
add_vexa_bench(windows_dio_bench ${CMAKE_CURRENT_LIST_DIR}/windows_dio_bench.cpp)
target_include_directories(windows_dio_bench PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(windows_dio_bench PRIVATE vexa_device)
add_dependencies(windows_dio_bench Vexa VX20Mst)
