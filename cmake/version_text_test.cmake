# cmake -P cmake/version_text_test.cmake: the version text for a few versions.
include(${CMAKE_CURRENT_LIST_DIR}/version_text.cmake)

set(failures 0)
foreach(case IN ITEMS
        "this program's 0.0.0.3|0|0|3|0.00.0003"
        "one-digit minor and revision|1|2|7|1.02.0007"
        "two-digit minor, four-digit revision|3|45|6789|3.45.6789"
        "three-digit revision|10|0|123|10.00.0123")
    string(REPLACE "|" ";" case "${case}")
    list(GET case 0 name)
    list(GET case 1 major)
    list(GET case 2 minor)
    list(GET case 3 revision)
    list(GET case 4 expected)
    mekkoro_version_text(text ${major} ${minor} ${revision})
    if(NOT text STREQUAL expected)
        message(SEND_ERROR "${name}: got \"${text}\", expected \"${expected}\"")
        math(EXPR failures "${failures} + 1")
    endif()
endforeach()
if(failures GREATER 0)
    message(FATAL_ERROR "${failures} version texts wrong")
endif()
