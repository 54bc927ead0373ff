# The Windows zip artefact: quorvile.exe, quorvile-render.exe, the README, the
# licence and the copyright, side by side in one folder. They form the
# component "windows", which alone goes into the zip. Built with
# `cpack --config CPackConfig.cmake` in the build directory
# (scripts/build-windows.sh does it).
#
# The programs in the zip and in the installer are stripped copies made in
# <build>/stripped/ (about a third of the size: the debug data and symbols
# stay behind); quorvile.exe and quorvile-render.exe in the build directory
# keep theirs, for the debugger.
set(stripped ${CMAKE_BINARY_DIR}/stripped)
set(QUORVILE_STRIPPED_EXE ${stripped}/quorvile.exe)
set(QUORVILE_STRIPPED_RENDER_EXE ${stripped}/quorvile-render.exe)
add_custom_command(OUTPUT ${QUORVILE_STRIPPED_EXE} ${QUORVILE_STRIPPED_RENDER_EXE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${stripped}
  COMMAND ${CMAKE_STRIP} --strip-all -o ${QUORVILE_STRIPPED_EXE} $<TARGET_FILE:quorvile>
  COMMAND ${CMAKE_STRIP} --strip-all -o ${QUORVILE_STRIPPED_RENDER_EXE} $<TARGET_FILE:quorvile-render>
  DEPENDS quorvile quorvile-render VERBATIM)
add_custom_target(stripped_programs ALL
  DEPENDS ${QUORVILE_STRIPPED_EXE} ${QUORVILE_STRIPPED_RENDER_EXE})

install(PROGRAMS ${QUORVILE_STRIPPED_EXE} ${QUORVILE_STRIPPED_RENDER_EXE} DESTINATION . COMPONENT windows)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION . COMPONENT windows)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt COMPONENT windows)
install(FILES ${PROJECT_SOURCE_DIR}/data/copyright DESTINATION . RENAME copyright.txt COMPONENT windows)
set(CPACK_GENERATOR ZIP)
# No source package (cmake/cpack_project.cmake refuses it): `git archive`.
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/cpack_project.cmake)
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
# packaging/windows/quorvile.nsi.in with the version and the files' paths,
# built by makensis (NSIS 3) with `cmake --build <dir> --target installer`.
find_program(QUORVILE_MAKENSIS makensis)
if(QUORVILE_MAKENSIS)
  set(QUORVILE_INSTALLER ${CPACK_PACKAGE_DIRECTORY}/quorvile-${PROJECT_VERSION}-windows-x86_64-setup.exe)
  set(nsi_in ${PROJECT_SOURCE_DIR}/packaging/windows/quorvile.nsi.in)
  configure_file(${nsi_in} ${CMAKE_BINARY_DIR}/quorvile.nsi @ONLY)
  add_custom_command(OUTPUT ${QUORVILE_INSTALLER}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CPACK_PACKAGE_DIRECTORY}
    COMMAND ${QUORVILE_MAKENSIS} -V2 -NOCD ${CMAKE_BINARY_DIR}/quorvile.nsi
    DEPENDS ${QUORVILE_STRIPPED_EXE} ${QUORVILE_STRIPPED_RENDER_EXE} ${CMAKE_BINARY_DIR}/quorvile.nsi
            ${nsi_in} ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
            ${PROJECT_SOURCE_DIR}/data/copyright ${PROJECT_SOURCE_DIR}/data/icon/quorvile.ico
    VERBATIM)
  add_custom_target(installer DEPENDS ${QUORVILE_INSTALLER})
endif()
