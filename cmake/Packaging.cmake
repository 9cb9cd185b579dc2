# `cpack -G DEB` in a build folder: a Debian package of what the install step installs, under /usr,
# its library dependencies computed by dpkg-shlibdeps (dpkg-dev). The triggers of shared-mime-info,
# desktop-file-utils and the hicolor icon theme update their caches when it is installed.
set(CPACK_PACKAGE_NAME tavu-skin-editor)
set(CPACK_PACKAGE_VENDOR "Tavu")
set(CPACK_PACKAGE_VERSION 3.20.0)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Skin editor for the Tavu music player for Android")
set(CPACK_PACKAGE_DESCRIPTION
    "Opens a skin project (.tvsk), shows the player's screens on a phone, tablet or car-unit frame, edits the views, their properties, the shared colours, the texture atlas and the themes, and saves.")
set(CPACK_PACKAGE_CONTACT "Tavu Skin Editor developers <skin-editor@tavu.invalid>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The PNG optimiser a save runs, the opener of the help, and the desktop's own file dialog.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "optipng, xdg-utils, xdg-desktop-portal")
include(CPack)
