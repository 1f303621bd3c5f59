# The tests of the Windows build beside its unit tests, all through wine: the command-line
# table and the goldens through wakegen-cli.exe, and what only Windows has (its names, its
# attributes, its console's Ctrl+C). The .exe is reached through a wrapper that the shell tests
# run as they run the Linux program.
find_program(WINE_PROGRAM wine REQUIRED)

# Every test needs the wine server of the run (fixture "wine"), started first and ended last.
add_test(NAME wine_start COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/support/wine_server.sh start)
add_test(NAME wine_stop COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/support/wine_server.sh stop)
set_tests_properties(wine_start PROPERTIES FIXTURES_SETUP wine LABELS "unit;cli")
set_tests_properties(wine_stop PROPERTIES FIXTURES_CLEANUP wine LABELS "unit;cli")

set(cli_exe ${PROJECT_BINARY_DIR}/src/wakegen-cli.exe)
set(cli_wrapper ${CMAKE_CURRENT_BINARY_DIR}/wakegen-cli)
file(CONFIGURE OUTPUT ${cli_wrapper} @ONLY
  CONTENT "#!/bin/sh\nexec bash \"@CMAKE_CURRENT_SOURCE_DIR@/support/wine_program.sh\" \"@cli_exe@\" \"$@\"\n")
file(CHMOD ${cli_wrapper} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
  GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

add_test(NAME cli COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/cli/cli_test.sh ${cli_wrapper}
  ${CMAKE_CURRENT_SOURCE_DIR}/golden)
set_tests_properties(cli PROPERTIES LABELS cli TIMEOUT 600 ENVIRONMENT "WAKEGEN_CLI_ON=windows"
  FIXTURES_REQUIRED wine)

# The Linux build of the same sources, whose documents and answers the .exe's must equal.
set(WAKEGEN_NATIVE_CLI ${PROJECT_SOURCE_DIR}/build/ci/src/wakegen-cli CACHE FILEPATH
  "wakegen-cli built for this machine, to compare the .exe's output with")
add_test(NAME windows COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/platform/windows_test.sh
  ${cli_wrapper} ${cli_exe} $<TARGET_FILE:wakegen_console_interrupt>
  ${CMAKE_CURRENT_SOURCE_DIR}/golden ${WAKEGEN_NATIVE_CLI})
# Alone: its Ctrl+C goes to every program on the console it opens.
set_tests_properties(windows PROPERTIES LABELS cli TIMEOUT 600 RUN_SERIAL TRUE
  FIXTURES_REQUIRED wine)

# Ctrl+C pressed in the console of a run in progress.
add_executable(wakegen_console_interrupt platform/ConsoleInterrupt.cpp)
target_link_options(wakegen_console_interrupt PRIVATE -municode)
target_link_libraries(wakegen_console_interrupt PRIVATE wakegen_options)
