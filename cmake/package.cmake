# The Windows zip artefact: quorvile.exe, quorvile-render.exe and the README.
# Built with `cpack --config CPackConfig.cmake` in the build directory
# (scripts/build-windows.sh does it).
install(TARGETS quorvile quorvile-render RUNTIME DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION .)
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME quorvile)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME quorvile-${PROJECT_VERSION}-windows-x86_64)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
include(CPack)
