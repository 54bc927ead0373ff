# Cross build for 64-bit Windows with Debian's mingw-w64 (g++-mingw-w64-x86-64):
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
# The runtime (libgcc, libstdc++, winpthread) is linked statically, so the
# .exe files need only the DLLs every Windows system has. Test programs run
# under wine through tests/wine/wine-exec.sh, which keeps its own prefix in
# the build directory.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QUORVILE_MINGW x86_64-w64-mingw32)
# The posix thread model: GoogleTest needs std::mutex, which gcc 12's win32
# model lacks. Its winpthread is linked statically like the rest.
set(CMAKE_C_COMPILER ${QUORVILE_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QUORVILE_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${QUORVILE_MINGW}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${QUORVILE_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# ctest and gtest_discover_tests run the test programs through wine. Listing
# the tests at test time (not after each link) keeps wine out of the build.
get_filename_component(QUORVILE_SOURCE_ROOT ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${QUORVILE_SOURCE_ROOT}/tests/wine/wine-exec.sh)
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
