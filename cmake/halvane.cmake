# Shared compiler settings and helpers for the Halvane targets.

# Single-precision arithmetic is stated exactly: no contraction into fused multiply-adds, no fast-math.
set(HALVANE_COMPILE_OPTIONS -Wall -Wextra -ffp-contract=off -fno-fast-math)
set(HALVANE_LINK_OPTIONS "")

if(HALVANE_SANITIZE AND HALVANE_TSAN)
  message(FATAL_ERROR "HALVANE_SANITIZE and HALVANE_TSAN cannot be combined")
endif()
set(HALVANE_RUN_ENVIRONMENT "")
if(HALVANE_SANITIZE)
  list(APPEND HALVANE_COMPILE_OPTIONS -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  list(APPEND HALVANE_LINK_OPTIONS -fsanitize=address,undefined)
  # Font and GLib caches live as long as the process; everything else must be freed.
  set(HALVANE_RUN_ENVIRONMENT "LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_LIST_DIR}/lsan.supp")
endif()
if(HALVANE_FUZZ)
  # Coverage feedback for libFuzzer in every library; the fuzz targets add the fuzzer runtime themselves.
  list(APPEND HALVANE_COMPILE_OPTIONS -fsanitize=fuzzer-no-link)
endif()
if(HALVANE_TSAN)
  list(APPEND HALVANE_COMPILE_OPTIONS -fsanitize=thread -fno-omit-frame-pointer)
  list(APPEND HALVANE_LINK_OPTIONS -fsanitize=thread)
  # Pango's font set-up thread hands its work over in ways the uninstrumented font libraries do not show.
  set(HALVANE_RUN_ENVIRONMENT "TSAN_OPTIONS=suppressions=${CMAKE_CURRENT_LIST_DIR}/tsan.supp")
endif()

function(halvane_target_options target)
  target_compile_options(${target} PRIVATE ${HALVANE_COMPILE_OPTIONS})
  target_link_options(${target} PRIVATE ${HALVANE_LINK_OPTIONS})
endfunction()

# halvane_library(<name> DEPS <targets...>): a static library of every .cpp in the calling folder.
function(halvane_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    set(sources ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    file(WRITE ${sources} "// no sources yet\n")
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  halvane_target_options(${name})
endfunction()

# halvane_test(<name> DEPS <targets...>): one GoogleTest binary of every .cpp in the calling folder.
function(halvane_test name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources} ${PROJECT_SOURCE_DIR}/tests/support/no_desktop.cpp)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main Threads::Threads)
  halvane_target_options(${name})
  if(HALVANE_RUN_ENVIRONMENT)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 600 ENVIRONMENT "${HALVANE_RUN_ENVIRONMENT}")
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 600)
  endif()
endfunction()
