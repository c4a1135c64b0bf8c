# `cmake --install`: the programs and tools, their menu entries, icons, AppStream metainfo, man pages
# and docs, laid out as GNUInstallDirs says, all as the component programs. Included once every
# program target exists; the Debian packages are made from the same rules (cmake/Package.cmake).
include(GNUInstallDirs)

set(VANTIX_HOMEPAGE "https://vantix5.example.org" CACHE STRING
  "Where the project's pages are: the package's homepage; the screenshots are under <homepage>/docs")
set(packaging ${PROJECT_SOURCE_DIR}/packaging)
set(generated ${PROJECT_BINARY_DIR}/packaging)

get_property(vantix_programs GLOBAL PROPERTY VANTIX_PROGRAMS)
set(vantix_tools vantix-board vantix-boardctl vantix-bus vantix-check)
install(TARGETS ${vantix_programs} ${vantix_tools} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT programs)

# One menu entry per program and one for the board; a program without one stops the configure.
set(entries)
set(launchables "  <launchable type=\"desktop-id\">vantix-board.desktop</launchable>")
foreach(program IN LISTS vantix_programs)
  if(NOT EXISTS ${packaging}/applications/${program}.desktop)
    message(FATAL_ERROR "${program} has no menu entry: add packaging/applications/${program}.desktop")
  endif()
  list(APPEND entries ${packaging}/applications/${program}.desktop)
  string(APPEND launchables "\n  <launchable type=\"desktop-id\">${program}.desktop</launchable>")
endforeach()
install(FILES ${entries} ${packaging}/applications/vantix-board.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT programs)
file(GLOB icons ${packaging}/icons/*.svg)
install(FILES ${icons} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT programs)

# The changelog names this version first; its date is the release's in the metainfo.
file(STRINGS ${packaging}/changelog changelog_head LIMIT_COUNT 1)
if(NOT changelog_head MATCHES "^vantix5 \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog does not start with version ${PROJECT_VERSION}: add its entry")
endif()
file(STRINGS ${packaging}/changelog changelog_dates REGEX "^ -- .*  [A-Z][a-z][a-z], ")
list(GET changelog_dates 0 release_line)
string(REGEX MATCH "([0-9]+) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9])" _ "${release_line}")
set(day ${CMAKE_MATCH_1})
set(year ${CMAKE_MATCH_3})
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND months "${CMAKE_MATCH_2}" month)
math(EXPR month "${month} + 1")
string(REGEX REPLACE "^([0-9])$" "0\\1" month ${month})
string(REGEX REPLACE "^([0-9])$" "0\\1" day ${day})
set(VANTIX_RELEASE_DATE ${year}-${month}-${day})

set(binaries)
foreach(binary IN LISTS vantix_programs vantix_tools)
  string(APPEND binaries "    <binary>${binary}</binary>\n")
endforeach()
string(STRIP "${binaries}" binaries)
set(VANTIX_METAINFO_BINARIES "    ${binaries}")
set(VANTIX_METAINFO_LAUNCHABLES "${launchables}")
configure_file(${packaging}/org.vantix5.trainer.metainfo.xml.in ${generated}/org.vantix5.trainer.metainfo.xml @ONLY)
install(FILES ${generated}/org.vantix5.trainer.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo
  COMPONENT programs)

# Docs, with the changelog and the licence where Debian looks for them.
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${packaging}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR}
  COMPONENT programs)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs COMPONENT programs)
# vantix-check's scenarios for the examples, for teachers to start from (docs/checking.md).
install(DIRECTORY ${PROJECT_SOURCE_DIR}/checker/scenarios/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/scenarios
  COMPONENT programs)
add_custom_command(OUTPUT ${generated}/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E copy ${packaging}/changelog ${generated}/changelog
  COMMAND gzip -9nf ${generated}/changelog
  DEPENDS ${packaging}/changelog VERBATIM)
add_custom_target(vantix_changelog ALL DEPENDS ${generated}/changelog.gz)
install(FILES ${generated}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT programs)

# The library's page, written by hand: the API of both languages in brief.
add_custom_command(OUTPUT ${generated}/man/vantix5.7.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${generated}/man
  COMMAND ${CMAKE_COMMAND} -E copy ${packaging}/man/vantix5.7 ${generated}/man/vantix5.7
  COMMAND gzip -9nf ${generated}/man/vantix5.7
  DEPENDS ${packaging}/man/vantix5.7 VERBATIM)
add_custom_target(vantix_library_man ALL DEPENDS ${generated}/man/vantix5.7.gz)
install(FILES ${generated}/man/vantix5.7.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man7 COMPONENT programs)

# Man pages from each program's --help, so they cannot drift from it. The fifteen programs share
# one page, named after led-demo, which the others link to.
# A sanitizer build leaves them out: it is for tests, and a report from help2man's runs would stop it.
find_program(HELP2MAN help2man)
if(HELP2MAN AND NOT VANTIX_SANITIZE)
  set(man ${generated}/man)
  file(MAKE_DIRECTORY ${man})
  if(NOT led-demo IN_LIST vantix_programs)
    message(FATAL_ERROR "the programs' shared man page comes from led-demo, which is no program now")
  endif()
  set(others ${vantix_programs})
  list(REMOVE_ITEM others led-demo)
  set(names led-demo ${others})
  list(JOIN names ", " name_line)
  set(synopsis)
  set(table)
  foreach(program IN LISTS names)
    string(APPEND synopsis ".B ${program}\n.RI [ options ]\n.br\n")
    file(STRINGS ${packaging}/applications/${program}.desktop comment REGEX "^Comment=")
    string(REPLACE "Comment=" "" comment "${comment}")
    string(APPEND table ".TP\n.B ${program}\n${comment}.\n")
  endforeach()
  file(CONFIGURE OUTPUT ${generated}/led-demo-names.h2m @ONLY CONTENT
    "[NAME]\n${name_line} \\- the VANTIX-5 trainer board's demo programs\n[SYNOPSIS]\n${synopsis}[PROGRAMS]\n${table}")
  add_custom_command(OUTPUT ${man}/led-demo.1.gz
    COMMAND ${HELP2MAN} --no-info --section=1 --version-string=${PROJECT_VERSION}
            --include=${generated}/led-demo-names.h2m --include=${packaging}/man/led-demo.h2m
            --output=${man}/led-demo.1 $<TARGET_FILE:led-demo>
    COMMAND gzip -9nf ${man}/led-demo.1
    DEPENDS led-demo ${generated}/led-demo-names.h2m ${packaging}/man/led-demo.h2m VERBATIM)
  set(pages ${man}/led-demo.1.gz)
  set(links)
  foreach(program IN LISTS others)
    file(CREATE_LINK led-demo.1.gz ${man}/${program}.1.gz SYMBOLIC)
    list(APPEND links ${man}/${program}.1.gz)
  endforeach()

  foreach(tool IN LISTS vantix_tools)
    add_custom_command(OUTPUT ${man}/${tool}.1.gz
      COMMAND ${HELP2MAN} --no-info --section=1 --include=${packaging}/man/${tool}.h2m
              --output=${man}/${tool}.1 $<TARGET_FILE:${tool}>
      COMMAND gzip -9nf ${man}/${tool}.1
      DEPENDS ${tool} ${packaging}/man/${tool}.h2m VERBATIM)
    list(APPEND pages ${man}/${tool}.1.gz)
  endforeach()
  add_custom_target(vantix_man ALL DEPENDS ${pages})
  install(FILES ${pages} ${links} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT programs)
elseif(NOT HELP2MAN)
  message(STATUS "help2man not found: no man pages (tools/deps.sh installs it)")
endif()

include(${CMAKE_CURRENT_LIST_DIR}/Package.cmake)
