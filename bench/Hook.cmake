# Adds the benchmarks to the program's build without editing the top-level
# CMakeLists.txt: pass -DCMAKE_PROJECT_Tazuro_INCLUDE=<this file> when
# configuring the program's top folder. CMake reads this file right after
# project(Tazuro); bench/Targets.cmake is read at the end of the top-level
# CMakeLists.txt, when the program's targets exist. (The deferred call's
# arguments are expanded when it runs, hence the variable.)
set(TAZURO_BENCH_TARGETS ${CMAKE_CURRENT_LIST_DIR}/Targets.cmake)
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL include ${TAZURO_BENCH_TARGETS})
