# Install rules for the Linux program, its manual and shell completions, and the Debian package made from them.
include(GNUInstallDirs)

find_program(VORN_GZIP gzip REQUIRED)

# vorn_gzip(FILE): FILE.gz beside FILE, as Debian wants it: best compression, no name or time inside.
function(vorn_gzip file)
  execute_process(COMMAND ${VORN_GZIP} -9 -n -c ${file} OUTPUT_FILE ${file}.gz COMMAND_ERROR_IS_FATAL ANY)
endfunction()

# The manual of this version, compressed as installed manuals are.
configure_file(${CMAKE_SOURCE_DIR}/docs/vorn.1.in ${CMAKE_BINARY_DIR}/vorn.1 @ONLY)
vorn_gzip(${CMAKE_BINARY_DIR}/vorn.1)

# Only the Linux program: the DOS and OS/2 builds are tested here but run elsewhere.
install(TARGETS vorn RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_BINARY_DIR}/vorn.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/completions/vorn.bash
  DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME vorn)
install(FILES ${CMAKE_SOURCE_DIR}/completions/_vorn
  DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions)

if(NOT VORN_PACKAGE)
  # The package comes from a build of its own that holds the Linux program alone:
  # `cmake --build build --target deb` makes build/vorn_<version>_<arch>.deb.
  set(deb_build ${CMAKE_BINARY_DIR}/deb)
  add_custom_target(deb
    COMMAND ${CMAKE_COMMAND} -S ${CMAKE_SOURCE_DIR} -B ${deb_build} -DVORN_PACKAGE=ON
      -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER}
    COMMAND ${CMAKE_COMMAND} --build ${deb_build}
    COMMAND ${CMAKE_CPACK_COMMAND} -G DEB --config ${deb_build}/CPackConfig.cmake -B ${CMAKE_BINARY_DIR}
    VERBATIM USES_TERMINAL)
  return()
endif()

# The rest is the package build's own.

# The package's program has no symbols and no compiler notes (.comment), as Debian ships programs.
install(CODE "execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment
  \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/vorn\" COMMAND_ERROR_IS_FATAL ANY)")

set(CPACK_PACKAGE_CONTACT "vorn developers <vorn@example.org>")
# The machine-readable copyright file, with the holder and the terms as LICENSE has them.
file(READ ${CMAKE_SOURCE_DIR}/LICENSE licence)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/LICENSE)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]+)\n\n(.*)" _ "${licence}")
set(holder ${CMAKE_MATCH_1})
string(STRIP "${CMAKE_MATCH_2}" terms)
# A paragraph break is a line of "." in a field; every line of the field starts with a blank.
string(REPLACE "\n\n" "\n.\n" terms "${terms}")
string(REPLACE "\n" "\n " terms "${terms}")
configure_file(${CMAKE_SOURCE_DIR}/packaging/copyright.in ${CMAKE_BINARY_DIR}/copyright @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/packaging/changelog.in ${CMAKE_BINARY_DIR}/changelog @ONLY)
vorn_gzip(${CMAKE_BINARY_DIR}/changelog)
install(FILES ${CMAKE_BINARY_DIR}/copyright ${CMAKE_BINARY_DIR}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_PACKAGE_NAME vorn)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "delete every file in a folder except those named")
set(CPACK_PACKAGE_DESCRIPTION_FILE ${CMAKE_SOURCE_DIR}/packaging/description)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
# Without it the bash completion the package holds is never loaded.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS bash-completion)
# Depends from the libraries the program links, as the machine's packages name them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_GENERATOR DEB)
include(CPack)
