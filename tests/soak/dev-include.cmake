# Adds this folder to a build whose tests/CMakeLists.txt does not list it yet
# (cmake -DCMAKE_PROJECT_INCLUDE=<this file>); used by tests/soak/build.sh.
add_subdirectory(${CMAKE_CURRENT_LIST_DIR} ${CMAKE_BINARY_DIR}/tests/soak-dev)
