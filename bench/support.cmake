# Support library: log line, filtered log call, semaphore lock pair and hand-over, INI key read.
add_vexa_bench(support_bench ${CMAKE_CURRENT_LIST_DIR}/support_bench.cpp)
target_link_libraries(support_bench PRIVATE vexa_support)
