# The host simulator's plain C++: the script's reader, the player's log
# lines and their format, the focus report, the worker's records and what a
# module's bytes say of a plug-in. Compiled once, for host.exe, its native
# tests and the fuzz targets' replays; included by each directory that links
# it, on either platform (the tools are built for Windows only).
include_guard(GLOBAL)

add_library(host_core STATIC ${CMAKE_CURRENT_LIST_DIR}/focus_report.cpp ${CMAKE_CURRENT_LIST_DIR}/player_log_lines.cpp
    ${CMAKE_CURRENT_LIST_DIR}/plugin_image.cpp ${CMAKE_CURRENT_LIST_DIR}/script.cpp
    ${CMAKE_CURRENT_LIST_DIR}/run_verdict.cpp ${CMAKE_CURRENT_LIST_DIR}/worker_records.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../player/player_log_format.cpp)
target_include_directories(host_core PUBLIC ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_CURRENT_LIST_DIR}/../player)
target_compile_options(host_core PRIVATE ${REMOTEBRIDGE_WARNINGS})
target_link_libraries(host_core PUBLIC pe_image)
