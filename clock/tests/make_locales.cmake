# Compiles the test locales into LOCALE_DIR, so the locale tests need no
# locales installed system-wide (only their sources, from Debian's locales).
# localedef exits 1 when it only warned; the output is still complete then.
file(MAKE_DIRECTORY "${LOCALE_DIR}")
foreach(locale_name ja_JP fr_FR)
    set(out "${LOCALE_DIR}/${locale_name}.UTF-8")
    execute_process(
        COMMAND "${LOCALEDEF}" -i ${locale_name} -f UTF-8 "${out}"
        RESULT_VARIABLE rc
        OUTPUT_VARIABLE log
        ERROR_VARIABLE log)
    if(NOT (rc EQUAL 0 OR rc EQUAL 1) OR NOT EXISTS "${out}/LC_CTYPE")
        message(FATAL_ERROR "localedef for ${locale_name}.UTF-8 failed (${rc}):\n${log}")
    endif()
endforeach()
