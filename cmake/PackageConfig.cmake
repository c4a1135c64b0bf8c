# Read by cpack before it packages. Only a build configured for /usr lays the files out as Debian
# does (the multiarch library folder, Python's dist-packages).
if(NOT CPACK_VANTIX_INSTALL_PREFIX STREQUAL "/usr")
  message(FATAL_ERROR "This build installs below ${CPACK_VANTIX_INSTALL_PREFIX}: configure it with "
    "-DCMAKE_INSTALL_PREFIX=/usr for the Debian packages")
endif()
