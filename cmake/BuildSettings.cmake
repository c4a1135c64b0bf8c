# The settings every target of the tree is built with, carried by one target instead of the
# directory: vantix_build_settings, an INTERFACE library holding the include root (every header is
# included by its path from the top of the tree, "common/chips/ppi8255.h"), -Wall -Wextra, and
# with VANTIX_SANITIZE the sanitizers, compiled and linked. vantix_target(<name>...) links it; every
# target the tree defines calls it (add_demo and add_board_test do it for theirs), and
# vantix_check_build_settings() stops configure when one does not. The fuzz tree (fuzz/) includes
# this file too and adds its own sanitizers.
cmake_path(GET CMAKE_CURRENT_LIST_DIR PARENT_PATH VANTIX_SOURCE_ROOT)

add_library(vantix_build_settings INTERFACE)
target_include_directories(vantix_build_settings INTERFACE ${VANTIX_SOURCE_ROOT})
target_compile_options(vantix_build_settings INTERFACE -Wall -Wextra)
if(VANTIX_SANITIZE)
  target_compile_options(vantix_build_settings INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer)
  target_link_options(vantix_build_settings INTERFACE -fsanitize=address,undefined)
endif()

# vantix_target(<name>...)
#   Each <name> is built with the tree's settings. A static or header-only library passes them on
#   with its headers, which its users compile and which include others by their path from the top;
#   a program, the shared library and the Python module keep them to themselves (the installed
#   vantix5 package carries nothing of the tree).
function(vantix_target)
  foreach(name IN LISTS ARGN)
    get_target_property(type ${name} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
      target_link_libraries(${name} INTERFACE vantix_build_settings)
    elseif(type STREQUAL "STATIC_LIBRARY")
      target_link_libraries(${name} PUBLIC vantix_build_settings)
    else()
      target_link_libraries(${name} PRIVATE vantix_build_settings)
    endif()
  endforeach()
endfunction()

# Call once every target exists: each target of the tree that builds something, tests and tools
# included, links vantix_build_settings itself. Walks the folders as cmake/Layers.cmake does.
function(vantix_check_build_settings)
  set(missing)
  _vantix_targets_below("${CMAKE_SOURCE_DIR}" targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "UTILITY" OR target STREQUAL "vantix_build_settings")
      continue()
    endif()
    if(type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(links ${target} INTERFACE_LINK_LIBRARIES)
    else()
      get_target_property(links ${target} LINK_LIBRARIES)
    endif()
    if(NOT "vantix_build_settings" IN_LIST links)
      get_target_property(folder ${target} SOURCE_DIR)
      file(RELATIVE_PATH folder "${CMAKE_SOURCE_DIR}" "${folder}")
      list(APPEND missing "${target} (defined in ./${folder}) has no vantix_target(${target})")
    endif()
  endforeach()
  if(missing)
    list(JOIN missing "\n  " text)
    message(FATAL_ERROR "Targets built without the settings of cmake/BuildSettings.cmake:\n  ${text}")
  endif()
endfunction()
