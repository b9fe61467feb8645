# Installation (GNUInstallDirs) and the Debian package (CPack).
#
#   cmake --install build/default --prefix /some/root/usr
#   cpack --config build/default/CPackConfig.cmake -B build/default/package
include(GNUInstallDirs)

# The programs; a target that is not defined (yet) is left out, so the
# project configures while a program is still being written.
foreach(program protedit space userconv)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

# Man pages, compressed the way Debian keeps them (gzip -9n: no name, no time
# stamp, so the package is reproducible).
find_program(VT_GZIP gzip)
set(VT_MAN_PAGES "")
foreach(program protedit space userconv)
  set(page ${CMAKE_CURRENT_SOURCE_DIR}/man/${program}.1)
  if(NOT EXISTS ${page})
    continue()
  endif()
  if(VT_GZIP)
    set(packed ${CMAKE_CURRENT_BINARY_DIR}/man/${program}.1.gz)
    add_custom_command(OUTPUT ${packed}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/man
      COMMAND ${VT_GZIP} -9 -n -c ${page} > ${packed}
      DEPENDS ${page}
      COMMENT "Compressing man page ${program}.1"
      VERBATIM)
    list(APPEND VT_MAN_PAGES ${packed})
  else()
    list(APPEND VT_MAN_PAGES ${page})
  endif()
endforeach()
if(VT_MAN_PAGES)
  add_custom_target(vt_man_pages ALL DEPENDS ${VT_MAN_PAGES})
  install(FILES ${VT_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

# Beside the package's name, where Debian keeps a package's documents.
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/README.md
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/vantorel-tools)

# The Debian package: vantorel-tools_<version>_<arch>.deb. Its library
# dependencies (libc6, libstdc++6, libgcc-s1, libtinfo6) are worked out by
# dpkg-shlibdeps from the installed programs.
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "vantorel-tools")
set(CPACK_PACKAGE_VENDOR "Vantorel")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "operator tools for the Vantorel bulletin board: protedit, space, userconv")
set(CPACK_PACKAGE_INSTALL_DIRECTORY "vantorel-tools")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Vantorel board maintainers <maintainers@vantorel.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION "utils")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The terminfo entries of the common terminals, for the colour sequences.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "ncurses-base")
# CPack formats this for the control file (continuation lines, " ." for
# empty lines); the first line of the package's description is the summary.
set(CPACK_PACKAGE_DESCRIPTION
    "Three console programs for the operator of a Vantorel bulletin-board system,
run from the board's directory.

protedit edits the four lists of external file-transfer protocols
(PROT_R.DAT, PROT_S.DAT, PROT_U.DAT, PROT_D.DAT). space shows the total,
used and free space of the drives C: to K:. userconv converts the user list
USERS from the release 1.21 layout into USERSNEW in the release 1.25 layout.")
include(CPack)
