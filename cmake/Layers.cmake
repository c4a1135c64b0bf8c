# The layers of the tree and which way they may depend. The PC side runs platform -> ports (the
# port seam and its backends) -> bus -> frame -> programs, with wire (the board's protocols) and trace
# (waveforms, decoded with the chips) beneath the ports; the board side runs chips -> model -> host
# (the board process's serving side) and view -> app (vantix-board). VANTIX_MAY_USE_<layer> below
# says it exactly. vantix_check_layers() walks the links of every target of the tree at configure
# time and stops configure when a target reaches a layer it may not use, or Qt where its layer has
# none. After a target is split, renamed or added, only the tables of targets and exceptions change.
# tests/, bench/ and fuzz/ are not layered.

# The rules: the layers each layer may use besides its own.
set(VANTIX_LAYERS platform display wire chips model trace ports bus frame program tool host view app)
set(VANTIX_MAY_USE_platform "")
set(VANTIX_MAY_USE_display "")
set(VANTIX_MAY_USE_wire "")
set(VANTIX_MAY_USE_chips "")
set(VANTIX_MAY_USE_model chips)
set(VANTIX_MAY_USE_trace chips)
set(VANTIX_MAY_USE_ports platform wire trace chips)
set(VANTIX_MAY_USE_bus ports platform wire trace chips)
set(VANTIX_MAY_USE_frame bus ports platform display wire trace chips)
set(VANTIX_MAY_USE_program frame bus ports platform display wire trace chips)
set(VANTIX_MAY_USE_tool bus ports platform wire trace chips)
set(VANTIX_MAY_USE_host model chips trace wire platform)
set(VANTIX_MAY_USE_view model chips)
set(VANTIX_MAY_USE_app host view model chips trace wire platform display)
# Plain C++, no Qt at all: the chips and model run in tests and fuzzers as they are.
set(VANTIX_LAYERS_WITHOUT_QT chips model wire trace)
# Only these may reach Qt's widgets and GUI.
set(VANTIX_LAYERS_DRAWING display frame program view app)

# The targets of each layer, by name; a * matches any part of a name.
# Today vantix_board holds the chips and the model in one target, and boardlink holds the PC side
# below the programs (ports, bus and frame) in one, beside its platform, wire, trace and display parts.
set(VANTIX_LAYER_TARGETS_platform boardlink_platform)
set(VANTIX_LAYER_TARGETS_display boardlink_display)
set(VANTIX_LAYER_TARGETS_chips vantix_board)
set(VANTIX_LAYER_TARGETS_wire vantix_control_commands boardlink_wire)
set(VANTIX_LAYER_TARGETS_trace boardlink_trace)
set(VANTIX_LAYER_TARGETS_frame boardlink)
set(VANTIX_LAYER_TARGETS_program demo_* *-demo)
set(VANTIX_LAYER_TARGETS_bus vantix5_modules)
# vantix5: the library for students' programs, its Python module and its examples.
set(VANTIX_LAYER_TARGETS_tool bustool vantix-bus vantix-boardctl vantix5 vantix5_python example-*)
set(VANTIX_LAYER_TARGETS_host vantix_board_server)
set(VANTIX_LAYER_TARGETS_view vantix_board_view)
set(VANTIX_LAYER_TARGETS_app vantix_board_app vantix_board_window vantix-board)

# Links against the rules that stay until boardlink is split into one target per layer, as
# "<from> <to>": <from> may link <to>, and what lies behind <to> is not walked from there.
set(VANTIX_LAYER_EXCEPTIONS
  "bustool boardlink"              # the bus
  "vantix-boardctl boardlink"      # wire protocol and platform
  "vantix5_modules boardlink"      # the bus
  "vantix5 boardlink"              # the bus and the backends
)

# The layer of a target, or "" when the table names none.
function(_vantix_layer_of target out)
  foreach(layer IN LISTS VANTIX_LAYERS)
    foreach(pattern IN LISTS VANTIX_LAYER_TARGETS_${layer})
      string(REPLACE "." "\\." regex "${pattern}")
      string(REPLACE "*" ".*" regex "${regex}")
      if(target MATCHES "^${regex}$")
        set(${out} ${layer} PARENT_SCOPE)
        return()
      endif()
    endforeach()
  endforeach()
  set(${out} "" PARENT_SCOPE)
endfunction()

# The targets a target links directly, private links included. Links written plainly or as
# $<LINK_ONLY:...> are followed, ALIAS names resolved; other generator expressions are not read.
function(_vantix_links target out)
  set(found)
  foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
    get_target_property(libraries "${target}" ${property})
    if(NOT libraries)
      continue()
    endif()
    foreach(library IN LISTS libraries)
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.+)>$" "\\1" library "${library}")
      if(TARGET "${library}")
        get_target_property(aliased "${library}" ALIASED_TARGET)
        if(aliased)
          set(library "${aliased}")
        endif()
        list(APPEND found "${library}")
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES found)
  set(${out} ${found} PARENT_SCOPE)
endfunction()

function(_vantix_targets_below directory out)
  get_property(targets DIRECTORY "${directory}" PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirectories DIRECTORY "${directory}" PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    _vantix_targets_below("${subdirectory}" below)
    list(APPEND targets ${below})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Call once every target exists.
function(vantix_check_layers)
  set(problems)
  _vantix_targets_below("${CMAKE_SOURCE_DIR}" targets)
  set(layered)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    get_target_property(directory ${target} SOURCE_DIR)
    file(RELATIVE_PATH folder "${CMAKE_SOURCE_DIR}" "${directory}")
    if(folder)
      string(APPEND folder "/")
    endif()
    if(type STREQUAL "UTILITY" OR folder MATCHES "^(tests|bench|fuzz)/")
      continue()
    endif()
    _vantix_layer_of(${target} layer)
    if(layer)
      list(APPEND layered ${target})
    else()
      list(APPEND problems "${target} (defined in ./${folder}) has no layer in the table")
    endif()
  endforeach()

  set(excepted)
  foreach(target IN LISTS layered)
    _vantix_layer_of(${target} layer)
    set(allowed ${layer} ${VANTIX_MAY_USE_${layer}})
    string(MAKE_C_IDENTIFIER "${target}" id)
    set(path_${id} "${target} (${layer})")
    set(queue ${target})
    set(seen ${target})
    while(queue)
      list(POP_FRONT queue current)
      string(MAKE_C_IDENTIFIER "${current}" currentId)
      _vantix_links("${current}" links)
      foreach(link IN LISTS links)
        if("${current} ${link}" IN_LIST VANTIX_LAYER_EXCEPTIONS)
          list(APPEND excepted "${current} ${link}")
          continue()
        endif()
        if(link IN_LIST seen)
          continue()
        endif()
        list(APPEND seen "${link}")
        _vantix_layer_of("${link}" linkLayer)
        set(step "${path_${currentId}} -> ${link}")
        if(linkLayer)
          string(APPEND step " (${linkLayer})")
        endif()
        if(linkLayer AND NOT linkLayer IN_LIST allowed)
          list(APPEND problems "${step}: the ${layer} layer may not use the ${linkLayer} layer")
        elseif(link MATCHES "^Qt6?::" AND layer IN_LIST VANTIX_LAYERS_WITHOUT_QT)
          list(APPEND problems "${step}: the ${layer} layer is plain C++, without Qt")
        elseif(link MATCHES "^Qt6?::(Widgets|Gui)$" AND NOT layer IN_LIST VANTIX_LAYERS_DRAWING)
          list(APPEND problems "${step}: the ${layer} layer draws nothing, so it has no Qt widgets")
        else()
          string(MAKE_C_IDENTIFIER "${link}" linkId)
          set(path_${linkId} "${step}")
          list(APPEND queue "${link}")
        endif()
      endforeach()
    endwhile()
  endforeach()

  foreach(exception IN LISTS VANTIX_LAYER_EXCEPTIONS)
    if(NOT exception IN_LIST excepted)
      message(WARNING "cmake/Layers.cmake: no target links \"${exception}\" any more: remove the exception")
    endif()
  endforeach()
  if(problems)
    list(JOIN problems "\n  " text)
    message(FATAL_ERROR "Links against the layers of cmake/Layers.cmake:\n  ${text}")
  endif()
endfunction()
