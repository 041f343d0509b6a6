# The Debian package of the program, built by CPack (scripts/package.sh): everything "cmake --install"
# puts in place, under /usr. Its dependencies are computed from the installed binaries by
# dpkg-shlibdeps, not written here.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME reelnook)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Reelnook")
set(CPACK_PACKAGE_CONTACT "Reelnook maintainers <maintainers@reelnook.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "cataloguer of a home movie collection kept on disks")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Reelnook Keeper keeps a catalogue of the disks of a home movie collection, the movies on each\n\
disk with their technical and descriptive data, the actors and their roles, and the friends a disk\n\
is lent to. It scans folders of video files, filters and sorts the whole collection, exports it\n\
and prints disk covers. The interface speaks English, Russian and Ukrainian.\n\
.\n\
The package holds the program, its command-line tool reelnook-cli and the worker that reads\n\
video files.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's own texts (standard buttons, file dialogs) in Russian and Ukrainian are loaded, not linked.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
include(CPack)
