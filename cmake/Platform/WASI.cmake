# What CMake needs to know of WASI, which it has no platform file for; read
# because cmake/wasm32-wasi.cmake puts this folder on CMAKE_MODULE_PATH.
# Programs are WebAssembly modules; there are no shared libraries.
set(CMAKE_EXECUTABLE_SUFFIX .wasm)
set(CMAKE_STATIC_LIBRARY_PREFIX lib)
set(CMAKE_STATIC_LIBRARY_SUFFIX .a)
set_property(GLOBAL PROPERTY TARGET_SUPPORTS_SHARED_LIBS FALSE)
