# Read by cpack before it makes each package (CPACK_PROJECT_CONFIG_FILE of
# cmake/debian.cmake and cmake/package.cmake). quorvile makes no CPack source
# package: CPack's would copy the whole source folder, build folders and
# untracked files included. The source release is the tracked files of a
# commit, from git:
#   git archive --format=tar.gz --prefix=quorvile-<version>/ -o quorvile-<version>.tar.gz HEAD
if(CPACK_INSTALLED_DIRECTORIES)
  message(FATAL_ERROR "quorvile has no CPack source package: make the source archive with\n"
    "  git archive --format=tar.gz --prefix=${CPACK_PACKAGE_NAME}-${CPACK_PACKAGE_VERSION}/ "
    "-o ${CPACK_PACKAGE_NAME}-${CPACK_PACKAGE_VERSION}.tar.gz HEAD")
endif()
