# Install rules and the Debian packages.
#
#   corvane            the desktop program, corvane-cli and their data files
#   corvane-localbase  the local backend, kept apart so that a desktop install
#                      does not pull in PostgreSQL
#
# `cpack -G DEB` in a build directory writes both; scripts/package.sh does it
# from a clean build directory into dist/.
include(GNUInstallDirs)

# Every install() without a COMPONENT (the data files) belongs to the desktop
# package.
set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME corvane)

install(TARGETS corvane corvane-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT corvane)
# The viewer's PDF page helper is started by the program only: out of the PATH.
install(TARGETS corvane-pdf-render RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/corvane COMPONENT corvane)
if(TARGET localbase)
  # Its SQL is compiled into the binary (localbase/embed_sql.cmake): the
  # program is the whole package.
  install(TARGETS localbase RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT localbase)
  # The user service; systemd looks for user units of packages in
  # /usr/lib/systemd/user whatever the architecture, hence no LIBDIR.
  install(FILES ${PROJECT_SOURCE_DIR}/data/systemd/corvane-localbase.service
    DESTINATION lib/systemd/user COMPONENT localbase)
endif()

set(CORVANE_PACKAGE_MAINTAINER "Corvane developers <packages@corvane.io>"
  CACHE STRING "Maintainer named in the Debian packages and their changelog")
set(CORVANE_PACKAGE_REVISION "1" CACHE STRING "Debian revision of the packages")

# The release date in the forms the files need: seconds for help2man's page
# date, RFC 2822 for the Debian changelog. Both come from the one cache
# variable so that rebuilding the same version gives the same packages.
execute_process(COMMAND date -u -d "${CORVANE_RELEASE_DATE} 12:00" +%s
  OUTPUT_VARIABLE CORVANE_RELEASE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE
  RESULT_VARIABLE date_failed)
if(date_failed)
  message(FATAL_ERROR "CORVANE_RELEASE_DATE is not a date: ${CORVANE_RELEASE_DATE}")
endif()
execute_process(COMMAND env LC_ALL=C date -u -R -d "@${CORVANE_RELEASE_EPOCH}"
  OUTPUT_VARIABLE CORVANE_RELEASE_DATE_RFC2822 OUTPUT_STRIP_TRAILING_WHITESPACE)

find_program(GZIP_PROGRAM gzip REQUIRED)
# corvane_gzip(INPUT OUTPUT) — a build rule that compresses INPUT the way
# Debian wants it in a package: best compression, no name or time stamp.
function(corvane_gzip input output)
  add_custom_command(OUTPUT ${output}
    COMMAND ${GZIP_PROGRAM} -9nc ${input} > ${output}
    DEPENDS ${input}
    VERBATIM)
endfunction()

add_subdirectory(data)

# /usr/share/doc/<package>/: the copyright file and the Debian changelog of
# each package; lintian's overrides.
set(doc_dir ${CMAKE_BINARY_DIR}/packaging)
configure_file(${PROJECT_SOURCE_DIR}/data/debian/changelog.in ${doc_dir}/changelog.Debian @ONLY)
corvane_gzip(${doc_dir}/changelog.Debian ${doc_dir}/changelog.Debian.gz)
add_custom_target(corvane_package_docs ALL DEPENDS ${doc_dir}/changelog.Debian.gz)
foreach(component corvane localbase)
  set(package corvane)
  if(component STREQUAL "localbase")
    set(package corvane-localbase)
  endif()
  install(FILES ${PROJECT_SOURCE_DIR}/data/debian/copyright ${doc_dir}/changelog.Debian.gz
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
  # These packages are published by the project, not uploaded to Debian:
  # there is no "intent to package" bug for the first changelog entry to close.
  file(WRITE ${doc_dir}/${package}.lintian-overrides "${package}: initial-upload-closes-no-bugs\n")
  install(FILES ${doc_dir}/${package}.lintian-overrides RENAME ${package}
    DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides COMPONENT ${component})
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME corvane)
set(CPACK_PACKAGE_VENDOR "Corvane")
set(CPACK_PACKAGE_CONTACT "${CORVANE_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES TRUE)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL corvane)
if(TARGET localbase)
  list(APPEND CPACK_COMPONENTS_ALL localbase)
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${CORVANE_PACKAGE_REVISION})
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

set(CPACK_DEBIAN_CORVANE_PACKAGE_NAME corvane)
set(CPACK_DEBIAN_CORVANE_PACKAGE_SECTION net)
# Qt loads these as plugins, which dpkg-shlibdeps cannot see: the platform
# plugins (X11; Wayland is recommended) and the SVG icon engine the tray and
# program icons are drawn with.
set(CPACK_DEBIAN_CORVANE_PACKAGE_DEPENDS "qt6-qpa-plugins, libqt6svg6")
# QtKeychain keeps the sign-in in a Secret Service (or KWallet): any of them.
set(CPACK_DEBIAN_CORVANE_PACKAGE_RECOMMENDS "gnome-keyring | libkf5wallet-bin | keepassxc, qt6-wayland, qt6-translations-l10n")
# Without a hosted backend compiled in, the programs talk to a localbase on
# this machine (and read its key): the package that provides it goes along.
if(CORVANE_ANON_KEY STREQUAL "")
  string(APPEND CPACK_DEBIAN_CORVANE_PACKAGE_RECOMMENDS ", corvane-localbase")
endif()
set(CPACK_DEBIAN_CORVANE_DESCRIPTION
"tray client for a board of short-lived files and notes
Corvane keeps a personal board of files, images and notes that expire after
a few hours or days. Sign in with a username and a four-digit PIN, then drop,
paste or send files from the file manager to the board; each becomes a card
that can be downloaded, viewed, edited and reactivated until it expires.

The package holds the desktop program (a tray icon and its dashboard, in
Korean) and corvane-cli, a terminal client sharing its sign-in.")

set(CPACK_DEBIAN_LOCALBASE_PACKAGE_NAME corvane-localbase)
set(CPACK_DEBIAN_LOCALBASE_PACKAGE_SECTION net)
# localbase runs initdb and postgres from PostgreSQL 15's own folder
# (/usr/lib/postgresql/15/bin), so it needs that major version, not whichever
# the "postgresql" metapackage points at.
set(CPACK_DEBIAN_LOCALBASE_PACKAGE_DEPENDS "postgresql-15")
# prerm stops running backends on removal; postrm purges root's clusters.
configure_file(${PROJECT_SOURCE_DIR}/data/debian/localbase-prerm ${CMAKE_BINARY_DIR}/packaging/localbase/prerm COPYONLY)
configure_file(${PROJECT_SOURCE_DIR}/data/debian/localbase-postrm ${CMAKE_BINARY_DIR}/packaging/localbase/postrm COPYONLY)
set(CPACK_DEBIAN_LOCALBASE_PACKAGE_CONTROL_EXTRA
  ${CMAKE_BINARY_DIR}/packaging/localbase/prerm ${CMAKE_BINARY_DIR}/packaging/localbase/postrm)
set(CPACK_DEBIAN_LOCALBASE_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
set(CPACK_DEBIAN_LOCALBASE_DESCRIPTION
"local backend for Corvane on PostgreSQL
localbase stands in for Corvane's hosted backend on one machine: sign-in by
PIN, the board's tables with their access rules and the file storage, served
on the loopback interface from a private PostgreSQL cluster. It is meant for
development, tests and self-hosting on a single computer.")

include(CPack)
