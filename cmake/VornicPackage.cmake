# The Debian package, made by CPack from a build configured for /usr: the "package" preset of
# CMakePresets.json does it all with  cmake --workflow --preset package.
#
# Its dependencies on shared libraries come from dpkg-shlibdeps, which reads what the programs
# and the slider library link against (cmake/VornicPackageDepends.cmake.in); only what nothing
# links against is named here.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vornic)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Brennow Software")
set(CPACK_PACKAGE_CONTACT "Brennow Software <${VORNIC_CONTACT_ADDRESS}>")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${VORNIC_WEB_ADDRESS})
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "play notes and chords on the computer keyboard
Vornic turns the computer keyboard into a MIDI keyboard: a letter key plays a
note, or a whole chord, and its release stops it after a release delay. Around
the keys, a small window offers the 128 General MIDI instruments, eleven chord
types, nine octaves, transposition, two keyboard layouts, velocity and release
sliders and a panic button.
.
It plays through its built-in synthesizer (FluidSynth with a General MIDI
SoundFont), through ALSA sequencer ports to other synthesizers and MIDI gear,
or into a Standard MIDI File.")
# The built-in synthesizer's SoundFont is a file it opens, not a library it links.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "timgm6mb-soundfont | sf2-soundfont-gm")
# dpkg-shlibdeps runs from the CPack configuration below, not through CPack's own
# CPACK_DEBIAN_PACKAGE_SHLIBDEPS: that also adds maintainer scripts which call ldconfig for any
# library under /usr/lib, the program's private folder included, where it has nothing to do.
set(VORNIC_PACKAGE_ELF_FILES
    $<TARGET_FILE:vornic> $<TARGET_FILE:vornic-reg> $<TARGET_FILE:vornic-regsvr>
    $<TARGET_FILE:dravex>)
configure_file(${CMAKE_CURRENT_LIST_DIR}/VornicPackageDepends.cmake.in
               ${CMAKE_BINARY_DIR}/VornicPackageDepends.cmake.in @ONLY)
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/VornicPackageDepends.cmake
     INPUT ${CMAKE_BINARY_DIR}/VornicPackageDepends.cmake.in)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/VornicPackageDepends.cmake)
# The windows name Arial, served by its metric twin; Wayland sessions need Qt's Wayland
# platform (without it the program runs through XWayland); the menu opens the web page with
# xdg-open.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-liberation2, qt6-wayland, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# /usr/share/doc/vornic: the copyright file and the package's changelog, as Debian's policy asks
# of every package. Neither carries the time of the build, so a second configure rewrites
# nothing and the same sources give the same package.
set(doc_dir ${CMAKE_BINARY_DIR}/doc)
configure_file(${PROJECT_SOURCE_DIR}/packaging/copyright.in ${doc_dir}/copyright @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.Debian.in ${doc_dir}/changelog.Debian
               @ONLY)
find_program(GZIP gzip REQUIRED)
add_custom_command(
    OUTPUT ${doc_dir}/changelog.Debian.gz
    COMMAND ${GZIP} -9 -n -f -k changelog.Debian
    WORKING_DIRECTORY ${doc_dir}
    DEPENDS ${doc_dir}/changelog.Debian)
add_custom_target(package_doc ALL DEPENDS ${doc_dir}/changelog.Debian.gz)
install(FILES ${doc_dir}/copyright ${doc_dir}/changelog.Debian.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/vornic)
# What lintian is told to let pass, each with the reason beside it.
install(FILES ${PROJECT_SOURCE_DIR}/packaging/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME vornic)

include(CPack)
