include(GenerateExportHeader)

# tamsel_add_library(<name> SOURCES ... PUBLIC_HEADERS ...)
# A shared library tamsel_<name>, aliased tamsel::<name>, exported as tamsel::<name>.
# Its export macro (<NAME>_EXPORT) comes from a generated header <dir>/<name>_export.h, where
# <dir> is the library's folder relative to the repository root, so that it is included the same
# way as the library's own headers: #include <quenth/quenth_export.h>.
# The public headers form the library's HEADERS file set; they are installed under
# include/tamsel/ with the path they have in the tree (include/tamsel/smartcell/... for the
# folders under tamsel/, include/tamsel/quenth/... for the others). The installed targets add
# include/ and include/tamsel/ to their hosts' search path, so an installed header finds its
# neighbours with the same #include lines as in the tree.
function(tamsel_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_HEADERS" ${ARGN})
  set(target tamsel_${name})
  add_library(${target} SHARED ${ARG_SOURCES})
  add_library(tamsel::${name} ALIAS ${target})
  # Every library, for the catalogues' lupdate run (app/CMakeLists.txt).
  set_property(GLOBAL APPEND PROPERTY TAMSEL_LIBRARY_TARGETS ${target})
  set_target_properties(${target} PROPERTIES
    EXPORT_NAME ${name}
    VERSION ${PROJECT_VERSION}
    SOVERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR})

  file(RELATIVE_PATH dir ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set(generated_root ${PROJECT_BINARY_DIR}/include)
  string(TOUPPER ${name} base)
  generate_export_header(${target}
    BASE_NAME ${base}
    EXPORT_FILE_NAME ${generated_root}/${dir}/${name}_export.h)

  target_sources(${target}
    PUBLIC FILE_SET HEADERS BASE_DIRS ${PROJECT_SOURCE_DIR} FILES ${ARG_PUBLIC_HEADERS}
    PUBLIC FILE_SET export_header TYPE HEADERS BASE_DIRS ${generated_root}
      FILES ${generated_root}/${dir}/${name}_export.h)
  target_compile_definitions(${target} PRIVATE QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII)

  if(dir MATCHES "^tamsel/")
    set(header_destination ${CMAKE_INSTALL_INCLUDEDIR})
  else()
    set(header_destination ${CMAKE_INSTALL_INCLUDEDIR}/tamsel)
  endif()
  install(TARGETS ${target} EXPORT tamselTargets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
    FILE_SET HEADERS DESTINATION ${header_destination}
    FILE_SET export_header DESTINATION ${header_destination}
    INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} ${CMAKE_INSTALL_INCLUDEDIR}/tamsel)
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
