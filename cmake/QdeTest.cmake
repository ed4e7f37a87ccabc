# qde_add_test(<name> LABEL unit|netns|gui SOURCES ... [LIBS ...] [NO_MAIN] [ACCESSIBILITY]
#              [ENVIRONMENT VAR=value ...] [TIMEOUT seconds])
#
# One test executable, registered as one CTest test with its label.
# gui tests run under their own Xvfb server and one at a time; netns tests
# create their own network namespaces (tests/support/netns.h) and need root.
# NO_MAIN: the sources bring their own main (the GUI harness does).
# ACCESSIBILITY (gui): runs on a D-Bus session of its own, whose accessibility
# bus (AT-SPI) the program's toolkit and the test's AT-SPI client meet on.
find_package(GTest REQUIRED)

function(qde_add_test name)
  cmake_parse_arguments(T "NO_MAIN;ACCESSIBILITY" "LABEL;TIMEOUT" "SOURCES;LIBS;ENVIRONMENT" ${ARGN})
  if(NOT T_LABEL MATCHES "^(unit|netns|gui)$")
    message(FATAL_ERROR "qde_add_test(${name}): LABEL must be unit, netns or gui")
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} qde_test_support GTest::gtest GTest::gmock)
  if(NOT T_NO_MAIN)
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  if(T_LABEL STREQUAL "gui")
    set(session)
    if(T_ACCESSIBILITY)
      set(session dbus-run-session --)
    endif()
    add_test(NAME ${name}
             COMMAND ${session} xvfb-run -a -s "-screen 0 1280x1024x24" $<TARGET_FILE:${name}>)
    set_tests_properties(${name} PROPERTIES RUN_SERIAL TRUE)
  else()
    add_test(NAME ${name} COMMAND ${name})
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  if(T_LABEL STREQUAL "gui")
    # GTK and fontconfig keep caches for the life of the process; they are not leaks of ours.
    set(asan "ASAN_OPTIONS=detect_leaks=0")
  else()
    set(asan "ASAN_OPTIONS=detect_leaks=1")
  endif()
  set(env ${asan} "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1" ${T_ENVIRONMENT})
  set_tests_properties(${name} PROPERTIES LABELS ${T_LABEL} TIMEOUT ${T_TIMEOUT} ENVIRONMENT "${env}")
endfunction()
