# The benchmark targets; read by bench/CMakeLists.txt or, deferred, by
# bench/Hook.cmake in the top-level directory. Needs the program's targets.
if(NOT TARGET tazuro_core)
  message(FATAL_ERROR "the benchmarks need the program's targets: read this file after they are defined")
endif()

set(BENCH_DIR ${CMAKE_CURRENT_LIST_DIR})
get_filename_component(TAZURO_ROOT ${BENCH_DIR}/.. ABSOLUTE)

find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets Test)
find_package(benchmark REQUIRED)

# The split pictures, embedded exactly as in the program.
qt_add_big_resources(BENCH_SPLIT_RESOURCES ${TAZURO_ROOT}/resources/splits.qrc)

add_executable(bench_keys ${BENCH_DIR}/bench_keys.cpp ${BENCH_DIR}/BenchReport.h ${BENCH_SPLIT_RESOURCES})
target_link_libraries(bench_keys PRIVATE tazuro_core tazuro_encipher Qt6::Test benchmark::benchmark)
target_include_directories(bench_keys PRIVATE ${TAZURO_ROOT} ${TAZURO_ROOT}/tests)
target_compile_definitions(bench_keys PRIVATE TAZURO_ASSETS="${TAZURO_ROOT}/assets/")
set_target_properties(bench_keys PROPERTIES AUTOMOC ON)

add_executable(bench_load ${BENCH_DIR}/bench_load.cpp ${BENCH_DIR}/BenchReport.h)
target_link_libraries(bench_load PRIVATE tazuro_core benchmark::benchmark)
target_include_directories(bench_load PRIVATE ${TAZURO_ROOT} ${TAZURO_ROOT}/tests)
target_compile_definitions(bench_load PRIVATE TAZURO_ASSETS="${TAZURO_ROOT}/assets/")

add_executable(floor ${BENCH_DIR}/floor.cpp)
target_link_libraries(floor PRIVATE Qt6::Widgets)

set_target_properties(bench_keys bench_load floor PROPERTIES
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench CXX_STANDARD 20 CXX_STANDARD_REQUIRED ON)

# The start-up watcher (X DAMAGE through xcb; Debian libxcb-damage0-dev).
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(BENCH_XCB_DAMAGE QUIET IMPORTED_TARGET xcb xcb-damage)
endif()
if(BENCH_XCB_DAMAGE_FOUND)
  add_executable(firstframe ${BENCH_DIR}/firstframe.cpp)
  target_link_libraries(firstframe PRIVATE PkgConfig::BENCH_XCB_DAMAGE)
  set_target_properties(firstframe PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
else()
  message(STATUS "xcb-damage not found: bench/startup.sh will poll with xdotool instead of firstframe")
endif()
