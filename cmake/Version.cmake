# The one version of the project (from project()), handed to the programs as
# corvane_version.h through the INTERFACE target corvane_version, and to the
# package, the man pages and the AppStream release list by Packaging.cmake.
#
# The release date goes with the version: the AppStream release list and the
# Debian changelog both name it, and a date taken from the clock would make
# every build's packages differ.
set(CORVANE_RELEASE_DATE "2026-12-13")  # YYYY-MM-DD

configure_file(${CMAKE_CURRENT_LIST_DIR}/corvane_version.h.in
  ${CMAKE_BINARY_DIR}/generated/version/corvane_version.h @ONLY)
add_library(corvane_version INTERFACE)
target_include_directories(corvane_version INTERFACE ${CMAKE_BINARY_DIR}/generated/version)
