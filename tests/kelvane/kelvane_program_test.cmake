# Runs the kelvane program itself. Called by CTest as
#   cmake -DKELVANE=<program> -DSCRATCH=<empty folder> -DSCENARIOS=<src/Test> -P kelvane_program_test.cmake
#
# 1. From a folder whose parent has no src/Test/expectations the program
#    prints one "Error: " line, nothing on standard output, exits with 1 and
#    leaves earlier outputs as they were.
# 2. Over the shipped scenario set it prints the two "Wrote" lines and exits
#    with 0.
# 3. With a read-only earlier kelvanelist.json it names that file in its
#    "Error: " line, exits with 1 and replaces neither output.

function(expect_equal what got want)
  if(NOT got STREQUAL want)
    message(FATAL_ERROR "${what}:\n  got:  [${got}]\n  want: [${want}]")
  endif()
endfunction()

file(REMOVE_RECURSE "${SCRATCH}")

set(root "${SCRATCH}/empty")
file(MAKE_DIRECTORY "${root}/work")
file(WRITE "${root}/kelvanelist.md" "earlier md")
file(WRITE "${root}/kelvanelist.json" "earlier json")
execute_process(COMMAND "${KELVANE}" WORKING_DIRECTORY "${root}/work"
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
expect_equal("exit status without scenarios" "${status}" "1")
expect_equal("standard output without scenarios" "${out}" "")
expect_equal("error line" "${err}" "Error: ${root}/src/Test/expectations: No such file or directory\n")
file(READ "${root}/kelvanelist.md" md)
file(READ "${root}/kelvanelist.json" json)
expect_equal("earlier Markdown" "${md}" "earlier md")
expect_equal("earlier JSON" "${json}" "earlier json")

set(root "${SCRATCH}/shipped")
file(MAKE_DIRECTORY "${root}/work" "${root}/src")
file(COPY "${SCENARIOS}" DESTINATION "${root}/src")
execute_process(COMMAND "${KELVANE}" WORKING_DIRECTORY "${root}/work"
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
expect_equal("exit status over the shipped scenarios" "${status}" "0")
expect_equal("standard error over the shipped scenarios" "${err}" "")
expect_equal("written lines" "${out}" "Wrote ${root}/kelvanelist.md\nWrote ${root}/kelvanelist.json\n")
file(READ "${root}/kelvanelist.md" md)
if(NOT md MATCHES "\nSummary: [1-9][0-9]* match, [1-9][0-9]* need tuning, [1-9][0-9]* mismatch\\.\n")
  message(FATAL_ERROR "the shipped scenarios should show every status:\n${md}")
endif()
file(WRITE "${root}/kelvanelist.md" "earlier md")
file(WRITE "${root}/kelvanelist.json" "earlier json")
file(CHMOD "${root}/kelvanelist.json" PERMISSIONS OWNER_READ GROUP_READ WORLD_READ)
execute_process(COMMAND "${KELVANE}" WORKING_DIRECTORY "${root}/work"
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
expect_equal("exit status with a read-only output" "${status}" "1")
expect_equal("standard output with a read-only output" "${out}" "")
expect_equal("read-only error line" "${err}" "Error: ${root}/kelvanelist.json: Permission denied\n")
file(READ "${root}/kelvanelist.md" md)
file(READ "${root}/kelvanelist.json" json)
expect_equal("Markdown beside a read-only JSON output" "${md}" "earlier md")
expect_equal("read-only JSON output" "${json}" "earlier json")
file(REMOVE_RECURSE "${SCRATCH}")
