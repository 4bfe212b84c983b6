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

# The licences installed under share/doc/velkin/.  A part that brings data
# of its own licence appends its file here.
# Debian's copyright file names every licence of the package.
set(VELKIN_LICENSE_FILES "${PROJECT_SOURCE_DIR}/packaging/copyright" CACHE INTERNAL "")

# velkin_install_helper(<target>...): a helper program of the main one,
# installed where the program looks for it.
function(velkin_install_helper)
  install(TARGETS ${ARGN} RUNTIME DESTINATION ${VELKIN_INSTALL_HELPERDIR})
endfunction()
