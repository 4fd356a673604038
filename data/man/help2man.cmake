# cmake -DPROGRAM=… -DINCLUDE=….h2m -DOUTPUT=….1 -DHELP2MAN=… -DEPOCH=… -P help2man.cmake
# Writes a man page with help2man from the program's --help and --version,
# after checking that the program answers them at all: help2man waits for a
# program that starts instead of answering, and would hold up the build.
get_filename_component(name "${PROGRAM}" NAME)
set(ENV{LC_ALL} C.UTF-8)
# The pages are English: the programs speak it when the preferred language
# is not Korean (with no language set at all they speak Korean).
set(ENV{LANGUAGE} en)
set(ENV{QT_QPA_PLATFORM} offscreen)
# The page's date is the release date, not the build's.
set(ENV{SOURCE_DATE_EPOCH} "${EPOCH}")

foreach(option --version --help)
  execute_process(COMMAND "${PROGRAM}" ${option} TIMEOUT 30
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(option STREQUAL "--version")
    set(expected "^${name} [0-9]")
  else()
    set(expected "^Usage: ${name} ")
  endif()
  if(NOT status EQUAL 0 OR NOT out MATCHES "${expected}")
    message(FATAL_ERROR "${name} ${option} must print \"${expected}\" on stdout and exit 0; "
      "it gave ${status} with \"${out}${err}\". The man page is written from it.")
  endif()
endforeach()

execute_process(COMMAND "${HELP2MAN}" --no-info --section=1 "--include=${INCLUDE}" "--output=${OUTPUT}" "${PROGRAM}"
  TIMEOUT 60 RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "help2man failed on ${name}: ${status}")
endif()
