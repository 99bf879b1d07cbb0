# What a Debian-style installation carries beside the program (its
# copyright, changelog and manual page, compressed as Debian wants them),
# and the .deb that CPack makes of it all: scripts/package.
include(GNUInstallDirs)

find_program(MEKKORO_GZIP gzip REQUIRED)
set(docs_dir ${CMAKE_BINARY_DIR}/packaging)
# -n: no name or time stamp in the header, so the bytes follow the text only.
foreach(doc IN ITEMS packaging/changelog ui/qt/mekkoro.6)
    get_filename_component(name ${doc} NAME)
    add_custom_command(
        OUTPUT ${docs_dir}/${name}.gz
        COMMAND ${CMAKE_COMMAND} -E make_directory ${docs_dir}
        COMMAND ${MEKKORO_GZIP} -9n -c ${PROJECT_SOURCE_DIR}/${doc} > ${docs_dir}/${name}.gz
        DEPENDS ${PROJECT_SOURCE_DIR}/${doc}
        VERBATIM)
    list(APPEND compressed_docs ${docs_dir}/${name}.gz)
endforeach()
add_custom_target(mekkoro-docs ALL DEPENDS ${compressed_docs})

install(FILES packaging/copyright ${docs_dir}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${docs_dir}/mekkoro.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME mekkoro)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PACKAGE_CONTACT "メッコロ maintainers <maintainers@users.noreply.c-seed-a40a7006.example>")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The libraries come from the binary itself (dpkg-shlibdeps); the clock's
# faces are found by name at run time, so they are named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-ipafont-gothic, fonts-bebas-neue")
# Without it Qt falls back to X11 through XWayland on a Wayland desktop.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "robot that walks, jumps and fires its cannon in a small window
A small desktop toy: one black window, captioned メッコロ, in which a
photographed humanoid robot walks sideways, sways in place, fires a beam
from its cannon, crouches and jumps, or drops out through the bottom.
The menu bar orders a jump, a shot or a fall and steps the window through
three sizes; a clock panel in the lower right shows the date and the time.")
include(CPack)
