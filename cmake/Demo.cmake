# add_demo(<program> <module> SOURCES <files...>)
#   The program's window and logic become the library demo_<module> (what its tests link), and
#   main.cpp of the calling folder becomes the program itself.
function(add_demo program module)
  cmake_parse_arguments(DEMO "" "" "SOURCES" ${ARGN})
  add_library(demo_${module} STATIC ${DEMO_SOURCES})
  target_link_libraries(demo_${module} PUBLIC boardlink_frame)
  add_executable(${program} main.cpp)
  target_link_libraries(${program} PRIVATE demo_${module})
  vantix_target(demo_${module} ${program})
  # Every program is also tested as a process (tests/CMakeLists.txt).
  set_property(GLOBAL APPEND PROPERTY VANTIX_PROGRAMS ${program})
endfunction()

# add_board_test(<name> SOURCES <files...> LIBS <libraries...>)
#   A GoogleTest program with the shared test support (fake ports, a QApplication on the
#   offscreen platform, a watcher for modal boxes); each test case becomes a CTest test.
function(add_board_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE testsupport ${T_LIBS})
  vantix_target(${name})
  gtest_discover_tests(${name}
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
    DISCOVERY_TIMEOUT 60)
endfunction()
