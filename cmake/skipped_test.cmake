# A test that cannot run on this machine, for a tool it lacks, is
# registered all the same and reports itself skipped with the reason, so
# that ctest's list and summary show what did not run.
#   mekkoro_skipped_test(NAME REASON [LABELS label...])
function(mekkoro_skipped_test name reason)
    cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "LABELS")
    add_test(NAME ${name} COMMAND ${CMAKE_COMMAND} -E echo "skipped: ${reason}")
    set_tests_properties(${name} PROPERTIES SKIP_REGULAR_EXPRESSION "skipped: ")
    if(arg_LABELS)
        set_tests_properties(${name} PROPERTIES LABELS "${arg_LABELS}")
    endif()
endfunction()
