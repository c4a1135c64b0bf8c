# `cpack -G DEB` in the build directory: the Debian packages of what `cmake --install` puts in /usr,
# one per install component, split as Debian splits a library:
#   vantix5          the programs, the board and its tools, menu entries, man pages, docs
#   libvantix5-0     the shared library a program loads
#   libvantix5-dev   what a student's program builds against: header, link, CMake and pkg-config files
#   python3-vantix5  import vantix5
# The package paths follow Debian's (multiarch libdir, lib/python3/dist-packages) when the build is
# configured with CMAKE_INSTALL_PREFIX=/usr, as tools/checks/package.sh does; cpack stops otherwise.
set(VANTIX_PACKAGE_MAINTAINER "VANTIX-5 demo maintainers <vantix5@example.org>" CACHE STRING
  "Maintainer field of the Debian package: name <address>")

set(CPACK_PACKAGE_NAME vantix5)
set(CPACK_PACKAGE_VENDOR "The VANTIX-5 demo programs' authors")
set(CPACK_PACKAGE_CONTACT ${VANTIX_PACKAGE_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_VANTIX_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/PackageConfig.cmake)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/packaging/copyright)
# The build carries debug info for the developers; the packages do not.
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL programs runtime development python)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SOURCE vantix5)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${VANTIX_HOMEPAGE})
# Dependencies come from what the binaries link (Qt's platform plugins are loaded, not linked).
# The library is in no installed package while its dependents are made: dpkg-shlibdeps finds it in
# the build, and they name it themselves.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
get_target_property(vantix5_library_dir vantix5 BINARY_DIR)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${vantix5_library_dir})
# shlibs: a program built against this version runs with it and any later one.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# Each package's first description line is its synopsis.
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_NAME vantix5)
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PROGRAMS_DESCRIPTION "demo programs and a virtual board for the VANTIX-5 trainer
Fifteen small Qt programs, each a worked example for one module of the
VANTIX-5 trainer board: LEDs, AC switches, relay, DAC, seven-segment display,
dot matrix, LCD, DIP switches, DC inputs, keypad, A/D converter, DC motor,
stepping motor and speaker. Each drives its module through the board's
8255-style PPI on the PC's parallel printer port.

Without the hardware, the programs drive vantix-board, a virtual board that
behaves like the real chips and shows the module live. vantix-boardctl
scripts it; vantix-bus makes single bus cycles on a real board.")
# postinst takes back the direct I/O setup of an earlier version, whose group it removes with groupdel.
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_DEPENDS "qt6-qpa-plugins, passwd")
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/packaging/debian/postinst)
# The programs' classic font and the native Wayland platform.
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_RECOMMENDS "fonts-wine, qt6-wayland")

set(library_package libvantix5-${PROJECT_VERSION_MAJOR})
set(library_version "${PROJECT_VERSION}")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME ${library_package})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION "VANTIX-5 trainer board library for your own programs
The bus of the VANTIX-5 trainer board and helpers for its modules, as the
demo programs use them: open the virtual board, a real one on the parallel
printer port, or none with a trace, then write and read the PPI's ports.

This package holds the shared library that programs built with it load.")
# The library's default backend starts the virtual board, which is in the programs' package.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_RECOMMENDS "vantix5 (= ${library_version})")
# ldconfig runs from this trigger; cmake/PackageTriggers.cmake takes out the maintainer scripts
# CPack writes to call it.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/packaging/debian/${library_package}/triggers)
set(CPACK_VANTIX_LDCONFIG_TRIGGER_PACKAGE ${library_package})
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/PackageTriggers.cmake)

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libvantix5-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION "VANTIX-5 trainer board library for your own programs (development)
The bus of the VANTIX-5 trainer board and helpers for its modules, as the
demo programs use them.

This package holds what a C++ program builds against: the header
vantix5/vantix5.h, the CMake package for find_package(vantix5) and the
pkg-config file vantix5.pc.")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "${library_package} (= ${library_version})")

get_property(python_depends GLOBAL PROPERTY VANTIX5_PYTHON_DEPENDS)
set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-vantix5)
set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
set(CPACK_DEBIAN_PYTHON_DESCRIPTION "VANTIX-5 trainer board library for your own programs (Python 3)
The bus of the VANTIX-5 trainer board and helpers for its modules, as the
demo programs use them.

This package holds the Python 3 module: import vantix5, then
with vantix5.open() as board: drives the board.")
set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS "${python_depends}, ${library_package} (= ${library_version})")
# Its Python files compiled on install, and what was compiled taken away on removal.
set(CPACK_DEBIAN_PYTHON_PACKAGE_CONTROL_EXTRA
  ${PROJECT_SOURCE_DIR}/packaging/debian/python3-vantix5/postinst ${PROJECT_SOURCE_DIR}/packaging/debian/python3-vantix5/prerm)

# Every package carries the licence and the changelog in its own doc folder, as Debian wants; the
# programs' are there already. Only packaging installs them.
foreach(component IN ITEMS runtime development python)
  string(TOUPPER ${component} name)
  install(FILES ${packaging}/copyright ${generated}/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${CPACK_DEBIAN_${name}_PACKAGE_NAME}
    COMPONENT ${component} EXCLUDE_FROM_ALL)
endforeach()

set(CPACK_GENERATOR DEB)
include(CPack)
