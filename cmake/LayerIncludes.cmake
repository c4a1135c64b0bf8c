# The includes of every source file against the layers of Layers.cmake, in script mode:
#   cmake -DROOT=<top of a tree> -P cmake/LayerIncludes.cmake
# A file may include the headers of its own layer and of the layers its layer may use; a file of a
# plain C++ layer includes no Qt header. Every header of the tree is included by its path from the
# top ("board/chips/ppi8255.h"), so an include names its layer. Fails with one line per include
# against the rules.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/Layers.cmake)
if(NOT ROOT)
  message(FATAL_ERROR "usage: cmake -DROOT=<top of a tree> -P LayerIncludes.cmake")
endif()

file(GLOB_RECURSE files RELATIVE "${ROOT}" "${ROOT}/board/*.h" "${ROOT}/board/*.cpp" "${ROOT}/boardlink/*.h"
     "${ROOT}/boardlink/*.cpp" "${ROOT}/outputs/*.h" "${ROOT}/outputs/*.cpp" "${ROOT}/displays/*.h"
     "${ROOT}/displays/*.cpp" "${ROOT}/inputs/*.h" "${ROOT}/inputs/*.cpp" "${ROOT}/motion/*.h"
     "${ROOT}/motion/*.cpp" "${ROOT}/bustool/*.h" "${ROOT}/bustool/*.cpp" "${ROOT}/boardctl/*.h"
     "${ROOT}/boardctl/*.cpp")
if(NOT files)
  message(FATAL_ERROR "no source files under ${ROOT}")
endif()
set(problems)
foreach(file IN LISTS files)
  vantix_layer_in(FILES "${file}" layer)
  if(NOT layer)
    list(APPEND problems "${file} has no layer in the table")
    continue()
  endif()
  set(allowed ${layer} ${VANTIX_MAY_USE_${layer}})
  file(STRINGS "${ROOT}/${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
  foreach(line IN LISTS includes)
    if(line MATCHES "#[ \t]*include[ \t]*\"([^\"]+)\"")
      set(header "${CMAKE_MATCH_1}")
      if(NOT EXISTS "${ROOT}/${header}")
        list(APPEND problems "${file}: \"${header}\" is not a path from the top of the tree")
        continue()
      endif()
      vantix_layer_in(FILES "${header}" headerLayer)
      if(headerLayer AND NOT headerLayer IN_LIST allowed)
        list(APPEND problems "${file} (${layer}) includes ${header} (${headerLayer}): the ${layer} layer may not use the ${headerLayer} layer")
      endif()
    elseif(line MATCHES "#[ \t]*include[ \t]*<(Q[A-Za-z]*)" AND layer IN_LIST VANTIX_LAYERS_WITHOUT_QT)
      list(APPEND problems "${file} (${layer}) includes <${CMAKE_MATCH_1}>: the ${layer} layer is plain C++, without Qt")
    endif()
  endforeach()
endforeach()
if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "Includes against the layers of cmake/Layers.cmake:\n  ${text}")
endif()
