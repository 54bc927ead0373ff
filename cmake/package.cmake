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
