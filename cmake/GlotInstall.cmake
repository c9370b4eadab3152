# Install rules of the package: the CMake package (glot::glot) and the
# pkg-config file. The libraries, header, tool and man page carry their own
# install() rules beside their targets.
include(CMakePackageConfigHelpers)

set(GLOT_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/glot)
install(EXPORT glotTargets NAMESPACE glot:: DESTINATION ${GLOT_CMAKE_DIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/glotConfig.cmake.in
  ${PROJECT_BINARY_DIR}/glotConfig.cmake INSTALL_DESTINATION ${GLOT_CMAKE_DIR}
  PATH_VARS CMAKE_INSTALL_BINDIR)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/glotConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/glotConfig.cmake ${PROJECT_BINARY_DIR}/glotConfigVersion.cmake
  ${CMAKE_CURRENT_LIST_DIR}/GlotCompile.cmake DESTINATION ${GLOT_CMAKE_DIR})

# Paths in glot.pc are relative to the file's own directory, so that
# "cmake --install --prefix" elsewhere still gives a working file.
set(GLOT_PC_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
file(RELATIVE_PATH GLOT_PC_TO_PREFIX /glot-prefix/${GLOT_PC_DIR} /glot-prefix)
string(REGEX REPLACE "/$" "" GLOT_PC_TO_PREFIX "${GLOT_PC_TO_PREFIX}")
foreach(kind LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${kind}}")
    set(GLOT_PC_${kind} "${CMAKE_INSTALL_${kind}}")
  else()
    set(GLOT_PC_${kind} "\${prefix}/${CMAKE_INSTALL_${kind}}")
  endif()
endforeach()
configure_file(${CMAKE_CURRENT_LIST_DIR}/glot.pc.in ${PROJECT_BINARY_DIR}/glot.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/glot.pc DESTINATION ${GLOT_PC_DIR})
