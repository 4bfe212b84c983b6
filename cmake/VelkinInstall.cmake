# The installed layout, as the Filesystem Hierarchy Standard places it:
#   bin/velkin                      the program
#   libexec/velkin/                 its helper programs (vk_reg, ...)
#   share/applications/, share/metainfo/, share/icons/hicolor/
#   share/doc/velkin/               the home page and the licences
# The program finds its helpers and documents by these relative paths, so
# they must stay relative to the prefix.
include(GNUInstallDirs)

# One reverse-DNS id names the desktop entry, the metainfo and the icon.
set(VELKIN_APP_ID "org.velkin.Velkin")
set(VELKIN_INSTALL_HELPERDIR "${CMAKE_INSTALL_LIBEXECDIR}/velkin")
foreach(dir CMAKE_INSTALL_BINDIR VELKIN_INSTALL_HELPERDIR CMAKE_INSTALL_DOCDIR)
  if(IS_ABSOLUTE "${${dir}}")
    message(FATAL_ERROR "${dir} must be relative to the prefix: the program finds its parts by it")
  endif()
endforeach()

# The licences installed under share/doc/velkin/, gathered from every
# folder: a part that brings data under a licence of its own calls
#   velkin_install_license(${CMAKE_CURRENT_SOURCE_DIR}/LICENSE [RENAME name])
# from its CMakeLists.txt (RENAME when the file's own name would clash).
# Debian's copyright file, which names every licence of the package, is the
# first.
function(velkin_install_license file)
  cmake_parse_arguments(ARG "" "RENAME" "" ${ARGN})
  if(ARG_RENAME)
    install(FILES ${file} DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME ${ARG_RENAME})
  else()
    install(FILES ${file} DESTINATION ${CMAKE_INSTALL_DOCDIR})
  endif()
endfunction()
velkin_install_license(${PROJECT_SOURCE_DIR}/packaging/copyright)

# velkin_install_helper(<target>...): a helper program of the main one,
# installed where the program looks for it.
function(velkin_install_helper)
  install(TARGETS ${ARGN} RUNTIME DESTINATION ${VELKIN_INSTALL_HELPERDIR})
endfunction()
