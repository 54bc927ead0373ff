# Build for the browser: the portable core as a WebAssembly module, with
# Debian's clang 14, wasi-libc, libc++ for wasm32 and lld:
#   cmake -S . -B build-web -DCMAKE_TOOLCHAIN_FILE=cmake/wasm32-wasi.cmake
# (scripts/build-web.sh). Only the core and the page's module are built
# there (web/CMakeLists.txt): no platform, no programs, no tests.
#
# The module is a WASI reactor (no main; _initialize runs the static
# constructors), and it imports nothing, so the page instantiates it with an
# empty import object and needs no system-interface shim.
set(CMAKE_SYSTEM_NAME WASI)
set(CMAKE_SYSTEM_PROCESSOR wasm32)
set(CMAKE_SYSTEM_VERSION 1)
# CMake has no platform file for WASI: cmake/Platform/WASI.cmake is ours.
list(APPEND CMAKE_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR})

set(QUORVILE_WASM_TARGET wasm32-wasi)
set(CMAKE_C_COMPILER clang-14)
set(CMAKE_CXX_COMPILER clang++-14)
set(CMAKE_C_COMPILER_TARGET ${QUORVILE_WASM_TARGET})
set(CMAKE_CXX_COMPILER_TARGET ${QUORVILE_WASM_TARGET})
# Debian's wasi-libc and libc++ lie in the compiler's own search paths; the
# archiver and linker are LLVM's.
set(CMAKE_AR llvm-ar-14 CACHE FILEPATH "")
set(CMAKE_RANLIB llvm-ranlib-14 CACHE FILEPATH "")
set(CMAKE_LINKER wasm-ld-14 CACHE FILEPATH "")

# wasm32 has no exceptions in clang 14, and Debian's libc++ for it is built
# without them. The module has no file system, so libc++'s file streams are
# never pulled in.
set(CMAKE_CXX_FLAGS_INIT "-fno-exceptions")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-mexec-model=reactor")
# A module cannot be run at configure time; test compiles make libraries.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

set(CMAKE_FIND_ROOT_PATH /usr/lib/wasm32-wasi /usr/include/wasm32-wasi)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
