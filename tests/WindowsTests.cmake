# The tests of the Windows build beside its unit tests, all through wine: the command-line
# table and the goldens through wakegen-cli.exe, and what only Windows has (its names, its
# attributes, its console's Ctrl+C). The .exe is reached through a wrapper that the shell tests
# run as they run the Linux program.
find_program(WINE_PROGRAM wine REQUIRED)
set(cli_exe ${PROJECT_BINARY_DIR}/src/wakegen-cli.exe)
set(cli_wrapper ${CMAKE_CURRENT_BINARY_DIR}/wakegen-cli)
file(CONFIGURE OUTPUT ${cli_wrapper} @ONLY
  CONTENT "#!/bin/sh\nexec bash \"@CMAKE_CURRENT_SOURCE_DIR@/support/wine_program.sh\" \"@cli_exe@\" \"$@\"\n")
file(CHMOD ${cli_wrapper} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
  GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

add_test(NAME cli COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/cli/cli_test.sh ${cli_wrapper}
  ${CMAKE_CURRENT_SOURCE_DIR}/golden)
set_tests_properties(cli PROPERTIES LABELS cli TIMEOUT 600 ENVIRONMENT "WAKEGEN_CLI_ON=windows")

add_test(NAME windows COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/platform/windows_test.sh
  ${cli_wrapper} ${cli_exe} ${CMAKE_CURRENT_SOURCE_DIR}/golden)
set_tests_properties(windows PROPERTIES LABELS cli TIMEOUT 600)
