# The Debian package (make package; CPack's DEB generator on the package preset). Programs go
# to <prefix>/bin, the helpers to <prefix>/lib/zorvi and the resources to <prefix>/share/zorvi,
# where the bundle lookup of an installed program finds them.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zorvi)
set(CPACK_PACKAGE_VENDOR "The Zorvi developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Zorvi developers <zorvi@example.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "conference client for reflectors, with video, speech and chat")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://zorvi.example.org/")
# CPack puts the summary above this as the synopsis line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Zorvi joins conferences on reflectors, servers that relay every
participant's UDP datagrams to the others. Pick a reflector from the
directory, join it, see who is there, watch their live video (MJPEG,
H.263, H.264), hear their compressed speech (G.711, G.723.1, G.729A) and
chat in public or privately.

The package also holds zorvi-cli, a headless client for scripts, bots
and tests that prints one JSON object per event, and the G.729A
companion programs voxpack and voxunpack.")
# Library dependencies come from the binaries; the rest are what Qt and the pictures need
# at run time but no binary names.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, qt6-image-formats-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "hunspell-en-us | hunspell-dictionary, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# CPack adds postinst and postrm scripts that run ldconfig because the spelling module lies
# under /usr/lib; it is loaded by path, so the calls are harmless (lintian warns about them).
include(CPack)
