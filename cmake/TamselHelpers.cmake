# tamsel_add_library(<name> SOURCES ... PUBLIC_HEADERS ... [DEFINE <macro>])
# A shared library tamsel_<name>, aliased tamsel::<name>, exported as tamsel::<name>.
# Its public headers are installed under the same relative path they have in the source tree,
# so hosts include them from the repository root: #include <tamsel/smartcell/clevertablewidgetitem.h>.
function(tamsel_add_library name)
  cmake_parse_arguments(ARG "" "DEFINE" "SOURCES;PUBLIC_HEADERS" ${ARGN})
  set(target tamsel_${name})
  add_library(${target} SHARED ${ARG_SOURCES} ${ARG_PUBLIC_HEADERS})
  add_library(tamsel::${name} ALIAS ${target})
  set_target_properties(${target} PROPERTIES
    EXPORT_NAME ${name}
    VERSION ${PROJECT_VERSION}
    SOVERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR})
  if(ARG_DEFINE)
    target_compile_definitions(${target} PRIVATE ${ARG_DEFINE})
  endif()
  target_include_directories(${target} PUBLIC
    $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  target_compile_definitions(${target} PRIVATE QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII)
  install(TARGETS ${target} EXPORT tamselTargets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  foreach(header IN LISTS ARG_PUBLIC_HEADERS)
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/${header})
    get_filename_component(dir ${rel} DIRECTORY)
    install(FILES ${header} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/${dir})
  endforeach()
endfunction()

# tamsel_add_qt_test(<name> SOURCES ... LIBS ...)
# A Qt Test executable run by CTest under the offscreen platform.
function(tamsel_add_qt_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE Qt6::Test ${ARG_LIBS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
    TIMEOUT 300)
endfunction()
