# `cpack -G DEB` in the build directory: one package, vantix5, of what `cmake --install` puts in /usr.
set(VANTIX_PACKAGE_MAINTAINER "VANTIX-5 demo maintainers <vantix5@example.org>" CACHE STRING
  "Maintainer field of the Debian package: name <address>")

set(CPACK_PACKAGE_NAME vantix5)
set(CPACK_PACKAGE_VENDOR "The VANTIX-5 demo programs' authors")
set(CPACK_PACKAGE_CONTACT ${VANTIX_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "demo programs and a virtual board for the VANTIX-5 trainer")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/packaging/copyright)
# The build carries debug info for the developers; the package does not.
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${VANTIX_HOMEPAGE})
# The summary is the synopsis line; this the extended description below it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Fifteen small Qt programs, each a worked example for one module of the
VANTIX-5 trainer board: LEDs, AC switches, relay, DAC, seven-segment display,
dot matrix, LCD, DIP switches, DC inputs, keypad, A/D converter, DC motor,
stepping motor and speaker. Each drives its module through the board's
8255-style PPI on the PC's parallel printer port.

Without the hardware, the programs drive vantix-board, a virtual board that
behaves like the real chips and shows the module live. vantix-boardctl
scripts it; vantix-bus makes single bus cycles on a real board.

Direct port access to a real board is granted by nothing at install time:
vantix-setup-direct-io enable, run once as root, gives it to the members
of the group vantix-io.")
# The libraries come from what the programs link; Qt's platform plugins are loaded, not linked.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, passwd")
# The programs' classic font, the native Wayland platform, and setcap for the setup command.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-wine, qt6-wayland, libcap2-bin")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
  ${PROJECT_SOURCE_DIR}/packaging/debian/postinst ${PROJECT_SOURCE_DIR}/packaging/debian/prerm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_GENERATOR DEB)
include(CPack)
