# The desktop program: the portable app over the platform's window files.
if(WIN32)
  # A GUI-subsystem program (the console one is quorvile-render.exe) with icon
  # resource 1. The static runtime comes from cmake/mingw-w64.cmake.
  add_executable(quorvile WIN32 app/main.cpp ${platform_window})
  set_source_files_properties(platform/win32/quorvile.rc PROPERTIES
    INCLUDE_DIRECTORIES ${PROJECT_SOURCE_DIR}/data/icon
    OBJECT_DEPENDS ${PROJECT_SOURCE_DIR}/data/icon/quorvile.ico)
  # Its version resource and manifest: visual styles, DPI awareness, UTF-8.
  quorvile_windows_resources(quorvile "quorvile" COMMON_CONTROLS)
  target_link_libraries(quorvile PRIVATE quorvile_app quorvile_warnings
    user32 gdi32 comdlg32 comctl32)
  # The Windows unit tests, the pictures against Linux's and the drive of the
  # program all run under wine: tests/wine/. Only GoogleTest's sources are needed.
  if(BUILD_TESTING)
    add_subdirectory(tests/wine)
  endif()
else()
  find_package(PkgConfig REQUIRED)
  # GTK 3 with its X11 backend: platform/gtk/ uses GDK's X11 calls.
  pkg_check_modules(GTK3 REQUIRED IMPORTED_TARGET gtk+-x11-3.0)
  # Xlib itself, for the X server's loss and the frame's extents.
  pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)

  # The icon's generator: one pixel function gives the Linux PNG and the
  # Windows .ico, both committed in data/icon/. The test regenerates them and
  # compares the bytes, so the tool is built with the tests.
  if(BUILD_TESTING)
    add_executable(make_icon tools/make_icon.cpp)
    target_link_libraries(make_icon PRIVATE quorvile_warnings)
    add_test(NAME icon_matches_generator
             COMMAND make_icon --check ${PROJECT_SOURCE_DIR}/data/icon)
  endif()

  # The window's icon is the committed PNG, embedded as a byte array so the
  # program needs no data file at run time.
  set(icon_png ${PROJECT_SOURCE_DIR}/data/icon/quorvile.png)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${icon_png})
  file(READ ${icon_png} icon_hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," icon_bytes "${icon_hex}")
  file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/generated/quorvile_icon_png.inc
       CONTENT "${icon_bytes}\n")

  add_executable(quorvile app/main.cpp ${platform_window})
  target_include_directories(quorvile PRIVATE ${PROJECT_BINARY_DIR}/generated)
  target_link_libraries(quorvile PRIVATE quorvile_app quorvile_warnings PkgConfig::GTK3
    PkgConfig::X11)

  # cmake --install: the program, its desktop entry and its icon at each size
  # in the freedesktop places under the prefix (/usr/local by default).
  include(GNUInstallDirs)
  install(TARGETS quorvile RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES data/icon/quorvile.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${icon_png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/32x32/apps)
  foreach(size 48 64 128 256)
    install(FILES data/icon/quorvile-${size}.png RENAME quorvile.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
endif()
