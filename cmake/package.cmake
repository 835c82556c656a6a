# Install rules for the Linux program, its manual and shell completions, and the Debian package made from them.
include(GNUInstallDirs)

# Only the Linux program: the DOS and OS/2 builds are tested here but run elsewhere.
install(TARGETS vorn RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/docs/vorn.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/completions/vorn.bash
  DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME vorn)
install(FILES ${CMAKE_SOURCE_DIR}/completions/_vorn
  DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions)

set(CPACK_PACKAGE_NAME vorn)
set(CPACK_PACKAGE_CONTACT "vorn developers <vorn@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "delete every file in a folder except those named")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
# Depends from the libraries the program links, as the machine's packages name them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The package ships the program without its debugging information, as packages do.
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
include(CPack)
