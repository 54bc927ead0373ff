# The Windows zip artefact: quorvile.exe, quorvile-render.exe and the README,
# side by side in one folder. They form the component "windows", which alone
# goes into the zip. Built with `cpack --config CPackConfig.cmake` in the
# build directory (scripts/build-windows.sh does it).
install(TARGETS quorvile quorvile-render RUNTIME DESTINATION . COMPONENT windows)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION . COMPONENT windows)
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME quorvile)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME quorvile-${PROJECT_VERSION}-windows-x86_64)  # also the folder inside
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_COMPONENTS_ALL windows)
set(CPACK_ARCHIVE_WINDOWS_FILE_NAME quorvile-${PROJECT_VERSION}-windows-x86_64)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
include(CPack)

# The installer, quorvile-<version>-windows-x86_64-setup.exe beside the zip:
# packaging/windows/quorvile.nsi.in with the version and the programs' paths,
# built by makensis (NSIS 3) with `cmake --build <dir> --target installer`.
find_program(QUORVILE_MAKENSIS makensis)
if(QUORVILE_MAKENSIS)
  set(QUORVILE_INSTALLER ${CPACK_PACKAGE_DIRECTORY}/quorvile-${PROJECT_VERSION}-windows-x86_64-setup.exe)
  set(QUORVILE_EXE $<TARGET_FILE:quorvile>)
  set(QUORVILE_RENDER_EXE $<TARGET_FILE:quorvile-render>)
  set(nsi_in ${PROJECT_SOURCE_DIR}/packaging/windows/quorvile.nsi.in)
  configure_file(${nsi_in} ${CMAKE_BINARY_DIR}/quorvile.nsi.configured @ONLY)
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/quorvile.nsi INPUT ${CMAKE_BINARY_DIR}/quorvile.nsi.configured)
  add_custom_command(OUTPUT ${QUORVILE_INSTALLER}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CPACK_PACKAGE_DIRECTORY}
    COMMAND ${QUORVILE_MAKENSIS} -V2 -NOCD ${CMAKE_BINARY_DIR}/quorvile.nsi
    DEPENDS quorvile quorvile-render ${CMAKE_BINARY_DIR}/quorvile.nsi ${nsi_in}
            ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/data/copyright
            ${PROJECT_SOURCE_DIR}/data/icon/quorvile.ico
    VERBATIM)
  add_custom_target(installer DEPENDS ${QUORVILE_INSTALLER})
endif()
