# The version resource and the application manifest of one Windows program,
# from platform/win32/program.rc.in and platform/win32/program.manifest.in, with the version of
# project(), its one source:
#   quorvile_windows_resources(TARGET "File description" [COMMON_CONTROLS] [ICON])
# COMMON_CONTROLS names version 6 of comctl32 as a dependency, for the
# visual styles of the common dialogs and the message box; a console program
# shows none of them. ICON gives the program quorvile's icon as icon 1, the
# one Explorer shows for the file (quorvile.exe has its own, platform/win32/quorvile.rc).
function(quorvile_windows_resources target description)
  cmake_parse_arguments(PARSE_ARGV 2 resources "COMMON_CONTROLS;ICON" "" "")
  set(QUORVILE_RC_NAME ${target})
  set(QUORVILE_RC_FILE_NAME ${target}.exe)
  set(QUORVILE_RC_DESCRIPTION ${description})
  set(version "${PROJECT_VERSION_MAJOR}" "${PROJECT_VERSION_MINOR}" "${PROJECT_VERSION_PATCH}")
  list(TRANSFORM version REPLACE "^$" "0")
  list(APPEND version 0)
  list(JOIN version "," QUORVILE_RC_VERSION_COMMAS)
  list(JOIN version "." QUORVILE_RC_VERSION_DOTS)
  set(QUORVILE_RC_DEPENDENCY "")
  if(resources_COMMON_CONTROLS)
    string(CONCAT QUORVILE_RC_DEPENDENCY "\n"
      "  <dependency>\n"
      "    <dependentAssembly>\n"
      "      <assemblyIdentity type=\"win32\" name=\"Microsoft.Windows.Common-Controls\"\n"
      "                        version=\"6.0.0.0\" processorArchitecture=\"*\"\n"
      "                        publicKeyToken=\"6595b64144ccf1df\" language=\"*\"/>\n"
      "    </dependentAssembly>\n"
      "  </dependency>")
  endif()
  set(QUORVILE_RC_ICON "")
  set(icon ${PROJECT_SOURCE_DIR}/data/icon/quorvile.ico)
  if(resources_ICON)
    set(QUORVILE_RC_ICON "\n// Icon 1: the program's icon.\n1 ICON \"${icon}\"")
  endif()
  set(generated ${PROJECT_BINARY_DIR}/generated)
  set(QUORVILE_RC_MANIFEST ${generated}/${target}.manifest)
  configure_file(${PROJECT_SOURCE_DIR}/platform/win32/program.manifest.in ${QUORVILE_RC_MANIFEST} @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/platform/win32/program.rc.in ${generated}/${target}.rc @ONLY)
  set_source_files_properties(${generated}/${target}.rc PROPERTIES
    OBJECT_DEPENDS "${QUORVILE_RC_MANIFEST};${icon}")
  target_sources(${target} PRIVATE ${generated}/${target}.rc)
endfunction()
