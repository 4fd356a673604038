# The client's libraries for the client_* targets: the sources of the layers
# below the windows (common, backend, session, board, transfers), built here
# with the fuzz build's instrumentation into one static library. Headers are
# reached as "<layer>/<file>.h" from the source tree.
find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Network)
find_package(QCoro6 REQUIRED COMPONENTS Core Network)
find_package(Qt6Keychain REQUIRED)

set(CORVANE_BACKEND_URL "http://127.0.0.1:54321")
set(CORVANE_ANON_KEY "fuzz")
set(CORVANE_SITE_URL "http://127.0.0.1:54321")
set(CORVANE_UPDATE_FEED_URL "")
set(PROJECT_VERSION 0.0.0)
configure_file(${CORVANE_ROOT}/src/backend/buildconfig.h.in ${CMAKE_CURRENT_BINARY_DIR}/generated/buildconfig.h @ONLY)

set(client_sources)
foreach(layer common backend session board transfers)
  file(GLOB layer_sources CONFIGURE_DEPENDS ${CORVANE_ROOT}/src/${layer}/*.cpp ${CORVANE_ROOT}/src/${layer}/*.h)
  list(APPEND client_sources ${layer_sources})
endforeach()
add_library(corvane_fuzz_client STATIC ${client_sources})
set_target_properties(corvane_fuzz_client PROPERTIES AUTOMOC ON)
# clang 14 cannot emit the function-type check of -fsanitize=undefined in a
# coroutine's split parts ("Cannot represent a difference across sections");
# every other check stays on.
target_compile_options(corvane_fuzz_client PRIVATE -fno-sanitize=function)
target_include_directories(corvane_fuzz_client PUBLIC ${CORVANE_ROOT}/src ${CMAKE_CURRENT_BINARY_DIR}/generated)
target_link_libraries(corvane_fuzz_client PUBLIC Qt6::Core Qt6::Gui Qt6::Network QCoro6::Core QCoro6::Network
                                                 Qt6Keychain::Qt6Keychain)
set(CORVANE_FUZZ_CLIENT_LIBS corvane_fuzz_client)
