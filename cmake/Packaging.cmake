# The Debian package: `cpack -G DEB` in the build folder. dpkg-shlibdeps finds the libraries
# the programs link; the rest is what they open at run time: the fonts the page is drawn
# with and libout123's audio output modules (in the package mpg123).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lumora)
set(CPACK_PACKAGE_VENDOR "Lumora developers")
set(CPACK_PACKAGE_CONTACT "Lumora developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "album pages for a television player from MP3 collections")
# Lines of the package's long description, as a package manager shows them.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Lumora prepares MP3 collections for playback on a television. It analyses"
  "every MP3 file of a folder of albums, numbers the titles through the"
  "collection and shows one album page at a time as the television will show it."
  "Titles, artists and albums are corrected and written back as ID3v1 tags;"
  "covers and colours are chosen per album."
  ""
  "The output is a picture of every title's page in the player's format, with"
  "BMP and JPEG copies and the MP3 file beside it in numbered album folders. A"
  "batch mode writes it without a window; lumora-info prints the facts of MP3"
  "files as text or JSON.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Lumora developers")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation2, mpg123")
# Qt's own texts (the buttons of the platform's boxes) in the chosen language.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
include(CPack)
