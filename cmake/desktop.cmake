# The desktop program: the portable app over one platform file of ui/.
if(WIN32)
  # A GUI-subsystem program (the console one is quorvile-render.exe) with icon
  # resource 1. The static runtime comes from cmake/mingw-w64.cmake.
  enable_language(RC)
  add_executable(quorvile WIN32 app/main.cpp ui/ui_win32.cpp ui/quorvile.rc)
  set_source_files_properties(ui/quorvile.rc PROPERTIES
    INCLUDE_DIRECTORIES ${PROJECT_SOURCE_DIR}/ui/icon
    OBJECT_DEPENDS ${PROJECT_SOURCE_DIR}/ui/icon/quorvile.ico)
  target_link_libraries(quorvile PRIVATE quorvile_app user32 gdi32 comdlg32 comctl32)
  include(cmake/package.cmake)
  # The Windows unit tests, the pictures against Linux's and the drive of the
  # program all run under wine: tests/wine/.
  option(QUORVILE_WINE_TESTS "Build the Windows unit tests (run under wine)" ON)
  if(QUORVILE_WINE_TESTS)
    enable_testing()
    add_subdirectory(tests/wine)
  endif()
else()
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)
  add_executable(quorvile app/main.cpp ui/ui_gtk.cpp)
  target_link_libraries(quorvile PRIVATE quorvile_app PkgConfig::GTK3)
endif()
