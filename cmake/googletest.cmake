# GoogleTest built from Debian's sources (googletest package, /usr/src/googletest)
# for a cross build, where no GTest package for the target exists. Defines
# GTest::gtest and GTest::gtest_main like find_package(GTest).
include_guard(GLOBAL)
set(QUORVILE_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources for cross builds")
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${QUORVILE_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
# Their warnings are not ours to fix, nor to fail on.
target_compile_options(gtest PRIVATE -w)
target_compile_options(gtest_main PRIVATE -w)
