# Installation (GNUInstallDirs) and the Debian package (CPack).
#
#   cmake --install build/default --prefix /some/root/usr
#   cpack --config build/default/CPackConfig.cmake -B build/default/package
include(GNUInstallDirs)

set(VT_PACKAGING ${CMAKE_CURRENT_SOURCE_DIR}/packaging)
set(VT_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/vantorel-tools)
# The Debian revision of the package; the top entry of packaging/changelog
# must name the same version.
set(VT_DEBIAN_RELEASE 1)
set(VT_DEBIAN_VERSION ${PROJECT_VERSION}-${VT_DEBIAN_RELEASE})
file(STRINGS ${VT_PACKAGING}/changelog VT_CHANGELOG_TOP LIMIT_COUNT 1)
if(NOT VT_CHANGELOG_TOP MATCHES "^vantorel-tools \\(${VT_DEBIAN_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog begins with '${VT_CHANGELOG_TOP}', "
                      "not with an entry for vantorel-tools (${VT_DEBIAN_VERSION})")
endif()

# The programs.
install(TARGETS protedit space userconv RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# A stripped install (the package) also drops the compilers' version notes
# (.comment), as Debian's own packaging does; strip alone keeps them.
if(CMAKE_OBJCOPY)
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      foreach(program ${CMAKE_INSTALL_BINDIR}/protedit ${CMAKE_INSTALL_BINDIR}/space
                      ${CMAKE_INSTALL_BINDIR}/userconv)
        set(path \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${program}\")
        if(EXISTS \"\${path}\")
          execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment \"\${path}\"
                          COMMAND_ERROR_IS_FATAL ANY)
        endif()
      endforeach()
    endif()")
endif()

# vt_gzip(source packed): packed, made from source with gzip -9n (no name, no
# time stamp, so the package is reproducible), is part of the build.
find_program(VT_GZIP gzip REQUIRED)
set(VT_PACKED_FILES "")
function(vt_gzip source packed)
  get_filename_component(dir ${packed} DIRECTORY)
  add_custom_command(OUTPUT ${packed}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${VT_GZIP} -9 -n -c ${source} > ${packed}
    DEPENDS ${source}
    COMMENT "Compressing ${source}"
    VERBATIM)
  set(VT_PACKED_FILES ${VT_PACKED_FILES} ${packed} PARENT_SCOPE)
endfunction()

# Man pages, compressed the way Debian keeps them.
foreach(page protedit.1 space.1 userconv.1 vantorel-files.5)
  string(REGEX REPLACE ".*\\.([0-9])$" "\\1" section ${page})
  set(packed ${CMAKE_CURRENT_BINARY_DIR}/man/${page}.gz)
  vt_gzip(${CMAKE_CURRENT_SOURCE_DIR}/man/${page} ${packed})
  install(FILES ${packed} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endforeach()

# Beside the package's name, where Debian keeps a package's documents: the
# README with the picture it shows, the licence in Debian's machine-readable
# form and the package's change log.
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/README.md ${VT_PACKAGING}/copyright
        DESTINATION ${VT_DOC_DIR})
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/docs/protedit.svg DESTINATION ${VT_DOC_DIR}/docs)
set(packed ${CMAKE_CURRENT_BINARY_DIR}/doc/changelog.Debian.gz)
vt_gzip(${VT_PACKAGING}/changelog ${packed})
install(FILES ${packed} DESTINATION ${VT_DOC_DIR})

# lintian's overrides, each with its reason on the line before it.
install(FILES ${VT_PACKAGING}/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME vantorel-tools)

add_custom_target(vt_packed_files ALL DEPENDS ${VT_PACKED_FILES})

# Bash completion, loaded on demand by the command's name: one file, and the
# other two names as links to it.
set(VT_COMPLETION_DIR ${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions)
install(FILES ${VT_PACKAGING}/bash-completion DESTINATION ${VT_COMPLETION_DIR} RENAME protedit)
file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/completion)
foreach(program space userconv)
  file(CREATE_LINK protedit ${CMAKE_CURRENT_BINARY_DIR}/completion/${program} SYMBOLIC)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/completion/${program} DESTINATION ${VT_COMPLETION_DIR})
endforeach()

# The Debian package: vantorel-tools_<version>-<release>_<arch>.deb. Its
# library dependencies (the C library, and libtinfo for protedit; the C++
# run-time is linked in), with their lowest versions, are worked out by
# dpkg-shlibdeps from the installed programs. The terminfo entries of the
# common terminals come with ncurses-base, which is essential and so needs
# no Depends entry.
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "vantorel-tools")
set(CPACK_PACKAGE_VENDOR "Vantorel")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE ${VT_DEBIAN_RELEASE})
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
