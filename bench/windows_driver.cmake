# Under Wine: VX_DIO_InData through Vexa.dll and VX20Mst.dll on the driver path (the stand-in
# board driver, tools/win-driver), against a bare DeviceIoControl round trip to the same driver.
add_vexa_bench(windows_driver_bench ${CMAKE_CURRENT_LIST_DIR}/windows_driver_bench.cpp)
target_include_directories(windows_driver_bench PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(windows_driver_bench PRIVATE vexa_device advapi32)
add_dependencies(windows_driver_bench Vexa VX20Mst vexaboard)
