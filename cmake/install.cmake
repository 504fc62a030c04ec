# Installation: the library, the public host header, a CMake package
# (find_package(pictfilter) -> pictfilter::pictfilter), pictfilter.pc, the
# licence and the host guide; on Windows also the import library and the
# .def file from which MSVC users make their own.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# A library of the package and its header, in include/pictfilter/.
function(pictfilter_install_library target header)
  target_include_directories(${target} INTERFACE $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  install(TARGETS ${target} EXPORT pictfilterTargets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${PROJECT_SOURCE_DIR}/include/pictfilter/${header} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/pictfilter)
endfunction()

pictfilter_install_library(pictfilter pictfilter.h)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/docs/host-guide.md
  DESTINATION ${CMAKE_INSTALL_DOCDIR})
if(WIN32)
  install(FILES ${PROJECT_SOURCE_DIR}/common/pictfilter.def DESTINATION ${CMAKE_INSTALL_LIBDIR})
endif()

# The renderer's library and header, in the same package
# (find_package(pictfilter) -> pictfilter::pictrender).
if(TARGET pictrender)
  pictfilter_install_library(pictrender pictrender.h)
endif()

set(PICTFILTER_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/pictfilter)
install(EXPORT pictfilterTargets NAMESPACE pictfilter:: DESTINATION ${PICTFILTER_CMAKE_DIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/pictfilterConfig.cmake.in
  ${PROJECT_BINARY_DIR}/pictfilterConfig.cmake INSTALL_DESTINATION ${PICTFILTER_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/pictfilterConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/pictfilterConfig.cmake ${PROJECT_BINARY_DIR}/pictfilterConfigVersion.cmake
  DESTINATION ${PICTFILTER_CMAKE_DIR})

# The .pc file is written when installing, with the prefix the install
# goes to (`cmake --install BUILD --prefix P` needs no reconfiguration), as
# a plain path: a /usr install then gives -I/usr/include, which pkg-config
# leaves out as the system's own. DESTDIR stays out of it, as packages want.
set(PICTFILTER_PC_TEMPLATE ${CMAKE_CURRENT_LIST_DIR}/pictfilter.pc.in)
install(CODE "
  set(PICTFILTER_PC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
  set(CMAKE_INSTALL_LIBDIR \"${CMAKE_INSTALL_LIBDIR}\")
  set(CMAKE_INSTALL_INCLUDEDIR \"${CMAKE_INSTALL_INCLUDEDIR}\")
  set(PROJECT_VERSION \"${PROJECT_VERSION}\")
  configure_file(\"${PICTFILTER_PC_TEMPLATE}\" \"${PROJECT_BINARY_DIR}/pictfilter.pc\" @ONLY)
  file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/pkgconfig\"
       TYPE FILE FILES \"${PROJECT_BINARY_DIR}/pictfilter.pc\")
")
