# What a Linux installation holds besides the programs, the desktop entry and
# the icons (cmake/desktop.cmake): the manual pages, the AppStream metainfo,
# the bash completion, the copyright and the changelog; and the Debian
# package of all of it, built with `cpack -G DEB` in the build directory
# (scripts/package-deb.sh does it and checks the package).
find_program(QUORVILE_GZIP gzip REQUIRED)

# The version in each file comes from project().
set(generated ${PROJECT_BINARY_DIR}/generated)
configure_file(data/quorvile.metainfo.xml.in ${generated}/${QUORVILE_APP_ID}.metainfo.xml @ONLY)
configure_file(data/changelog.in ${generated}/changelog @ONLY)

# Debian wants the manual pages and the changelog compressed with gzip -9,
# without a name or time stamp in the header (-n), so the bytes are reproducible.
set(compressed)
foreach(page quorvile.1 quorvile-render.1)
  configure_file(data/${page} ${generated}/${page} @ONLY)
  list(APPEND compressed ${page})
endforeach()
list(APPEND compressed changelog)
set(gzipped)
foreach(file ${compressed})
  add_custom_command(OUTPUT ${generated}/${file}.gz
    COMMAND ${QUORVILE_GZIP} -9nkf ${generated}/${file}
    DEPENDS ${generated}/${file} VERBATIM)
  list(APPEND gzipped ${generated}/${file}.gz)
endforeach()
add_custom_target(compressed_docs ALL DEPENDS ${gzipped})

install(FILES ${generated}/quorvile-render.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
if(QUORVILE_DESKTOP)  # the desktop program's own page and its software-centre entry
  install(FILES ${generated}/quorvile.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${generated}/${QUORVILE_APP_ID}.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
endif()
install(FILES data/copyright ${generated}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The bash completion where bash-completion loads it on demand: its
# completionsdir, under our prefix (bash-completion also looks in each
# XDG_DATA_DIRS entry's bash-completion/completions); without its pkg-config
# file, the place it has on Debian and most others.
set(QUORVILE_BASH_COMPLETION_DIR ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
find_program(QUORVILE_PKG_CONFIG pkg-config)
if(QUORVILE_PKG_CONFIG)
  execute_process(COMMAND ${QUORVILE_PKG_CONFIG} --define-variable=prefix=${CMAKE_INSTALL_PREFIX}
                          --variable=completionsdir bash-completion
                  OUTPUT_VARIABLE completions OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE found ERROR_QUIET)
  # Relative to the prefix when it lies under it, so that
  # `cmake --install --prefix` still moves it.
  if(found EQUAL 0 AND completions)
    file(RELATIVE_PATH relative ${CMAKE_INSTALL_PREFIX} ${completions})
    if(NOT relative MATCHES "^\\.\\./")
      set(completions ${relative})
    endif()
    set(QUORVILE_BASH_COMPLETION_DIR ${completions})
  endif()
endif()
install(FILES data/quorvile-render.bash RENAME quorvile-render DESTINATION ${QUORVILE_BASH_COMPLETION_DIR})

# Stripped (cmake --install --strip, and the package) as Debian's dh_strip
# strips a program: symbols and debug data (CMake's strip), and the .comment
# and .note sections, which hold only the compilers' names and versions.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    foreach(program quorvile quorvile-render)
      execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
                              \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/\${program}\"
                      RESULT_VARIABLE stripped)
      if(NOT stripped EQUAL 0)
        message(FATAL_ERROR \"cannot strip \${program}\")
      endif()
    endforeach()
  endif()")

# The package: quorvile_<version>_amd64.deb, its dependencies computed from the
# binaries by dpkg-shlibdeps, the binaries stripped. Its directories have the
# modes the builder's umask gives (scripts/package-deb.sh sets 022), and its
# time stamps are SOURCE_DATE_EPOCH when that is set.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorvile)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "quorvile developers <maintainers@users.noreply.c-seed-89ce125f.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "draw parametric curves and save them as BMP pictures")
set(CPACK_PACKAGE_DESCRIPTION
    "quorvile opens one fixed-size window with a 640x480 canvas and shows one of
nine built-in paths as a chain of one-pixel lines. From its menu you pick the
path, change the background and drawing colours, and save the picture as a
24-bit BMP file. Every picture is exact: the same path and colours give the
same bytes on every platform.

The package also holds quorvile-render, which writes the same pictures from
the command line, also as PNG files of the same pixels and as SVG files of
the same curve at any size.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# quorvile-render opens libpng when it first writes a PNG instead of linking
# it, so dpkg-shlibdeps cannot see it: the dependency libpng16-16's shlibs
# file would give, named here and merged with the ones found.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libpng16-16 (>= 1.6.2-1)")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${PROJECT_HOMEPAGE_URL})
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)
# No source package (cmake/cpack_project.cmake refuses it): `git archive`.
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/cpack_project.cmake)
include(CPack)
