# Installation layout and the Debian packages (CPack's DEB generator; scripts/package.sh).
#   desossa        host, plug-in and its libraries (/usr/lib/desossa), desossa-sql, desossa-erp,
#                  desossa-etiqueta, desossa-relatorio, settings, desktop entry, manual pages
#   desossa-tools  scale and reader simulators, the virtual label printer
# Installing builds nothing by itself: scripts/package.sh builds the packaged targets alone, not
# the tests and benchmarks.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
# the plant's own packager may name itself: -DDESOSSA_MAINTAINER="Name <address>"
set(DESOSSA_MAINTAINER "Desossa maintainers <desossa@example.com>" CACHE STRING "Maintainer of the Debian packages")
set(DESOSSA_PROGRAMS desossa-host desossa-sql desossa-erp desossa-etiqueta desossa-relatorio)
set(DESOSSA_TOOL_PROGRAMS scale-sim reader-sim label-printer)
set(DESOSSA_LIBRARIES oradb erp platform db devices devices_protocol ui_base labels production desossa)

foreach(t ${DESOSSA_LIBRARIES})
  if(TARGET ${t})
    install(TARGETS ${t} LIBRARY DESTINATION ${DESOSSA_LIBDIR_RELATIVE} COMPONENT desossa NAMELINK_SKIP)
  endif()
endforeach()
foreach(t ${DESOSSA_PROGRAMS})
  if(TARGET ${t})
    target_include_directories(${t} PRIVATE ${DESOSSA_GENERATED_DIR})
    install(TARGETS ${t} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT desossa)
  endif()
endforeach()
foreach(t ${DESOSSA_TOOL_PROGRAMS})
  if(TARGET ${t})
    target_include_directories(${t} PRIVATE ${DESOSSA_GENERATED_DIR})
    # they use Qt alone: no search path into the station's private libraries
    set_target_properties(${t} PROPERTIES INSTALL_RPATH "")
    install(TARGETS ${t} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tools)
  endif()
endforeach()

set(pkg ${CMAKE_SOURCE_DIR}/packaging)
install(FILES ${pkg}/desossa.ini DESTINATION /etc/desossa COMPONENT desossa)
install(FILES ${pkg}/desossa.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT desossa)
install(FILES ${pkg}/sounds/Erro.wav ${pkg}/sounds/ok.wav DESTINATION ${CMAKE_INSTALL_DATADIR}/desossa/sounds COMPONENT desossa)
install(FILES ${pkg}/desossa.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT desossa)

# Manual pages from each program's --help and --version (help2man), the Debian change log and
# copyright, built by the target `package-files` (scripts/package.sh builds it before cpack).
set(DESOSSA_PACKAGE_FILES ${CMAKE_BINARY_DIR}/package-files)
find_program(HELP2MAN help2man)
find_program(GZIP gzip)
set(package_outputs)
set(man_descriptions
  "desossa-host=host of the deboning production-entry station"
  "desossa-sql=SQL shell, schema set-up, upgrade, backup and restore of the ERP database"
  "desossa-erp=writes the demo plant"
  "desossa-etiqueta=prints box labels through the label thread"
  "desossa-relatorio=production entry report of an order into a PDF file"
  "scale-sim=scale simulator on a pseudo-terminal or TCP port"
  "reader-sim=serial barcode reader simulator on a pseudo-terminal"
  "label-printer=virtual ZPL label printer on a raw TCP port")
foreach(entry ${man_descriptions})
  string(REPLACE "=" ";" parts "${entry}")
  list(GET parts 0 prog)
  list(GET parts 1 what)
  if(NOT TARGET ${prog} OR NOT HELP2MAN OR NOT GZIP)
    continue()
  endif()
  set(component desossa)
  if(prog IN_LIST DESOSSA_TOOL_PROGRAMS)
    set(component tools)
  endif()
  set(page ${DESOSSA_PACKAGE_FILES}/man/${prog}.1)
  add_custom_command(OUTPUT ${page}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${DESOSSA_PACKAGE_FILES}/man
    COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen LANG=C.UTF-8
            ${HELP2MAN} --no-info --no-discard-stderr --section=1 --source=Desossa
            "--name=${what}" --output=${page} $<TARGET_FILE:${prog}>
    COMMAND ${GZIP} -9nf ${page}
    DEPENDS ${prog} VERBATIM)
  list(APPEND package_outputs ${page}.gz)
  install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT ${component} OPTIONAL)
endforeach()

configure_file(${pkg}/changelog.in ${DESOSSA_PACKAGE_FILES}/changelog @ONLY)
add_custom_command(OUTPUT ${DESOSSA_PACKAGE_FILES}/changelog.Debian.gz
  COMMAND ${GZIP} -9nc ${DESOSSA_PACKAGE_FILES}/changelog > ${DESOSSA_PACKAGE_FILES}/changelog.Debian.gz
  DEPENDS ${DESOSSA_PACKAGE_FILES}/changelog VERBATIM)
list(APPEND package_outputs ${DESOSSA_PACKAGE_FILES}/changelog.Debian.gz)
add_custom_target(package-files DEPENDS ${package_outputs})
foreach(component desossa tools)
  set(name desossa)
  if(component STREQUAL tools)
    set(name desossa-tools)
  endif()
  install(FILES ${pkg}/copyright ${DESOSSA_PACKAGE_FILES}/changelog.Debian.gz
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${name} COMPONENT ${component} OPTIONAL)
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL desossa tools)
set(CPACK_PACKAGE_NAME desossa)
set(CPACK_PACKAGE_VENDOR "Desossa")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_PACKAGE_CONTACT "${DESOSSA_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Library dependencies from the binaries themselves (dpkg-shlibdeps); the private libraries are
# found in the build tree, where they are at that time.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/bin)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_DESOSSA_PACKAGE_NAME desossa)
set(CPACK_DEBIAN_DESOSSA_FILE_NAME DEB-DEFAULT)
# Qt's platform plug-ins (the screen), the report fonts and addgroup are loaded or run, not linked.
set(CPACK_DEBIAN_DESOSSA_PACKAGE_DEPENDS "adduser, qt6-qpa-plugins, fonts-dejavu-core")
set(CPACK_DEBIAN_DESOSSA_PACKAGE_SUGGESTS "desossa-tools, postgresql-client")
set(CPACK_DEBIAN_DESOSSA_PACKAGE_CONTROL_EXTRA "${pkg}/postinst;${pkg}/postrm;${pkg}/conffiles")
set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME desossa-tools)
set(CPACK_DEBIAN_TOOLS_FILE_NAME DEB-DEFAULT)
set(CPACK_COMPONENT_DESOSSA_DESCRIPTION "deboning production-entry weighing station
The weighing station of a meat-processing plant's deboning line:
operators read raw-material labels, weigh boxes of deboned cuts on
industrial scales, book each box into the ERP database and print its
labels. The package holds the host program desossa-host with its
plug-in and libraries, the administrator's shell desossa-sql (schema
set-up and upgrade, backup, restore), the demo plant writer, the label
and report tools, the settings file and the desktop entry.")
set(CPACK_COMPONENT_TOOLS_DESCRIPTION "simulated devices for the Desossa weighing station
A scale simulator (pseudo-terminal or TCP, several frame formats,
capture replay), a serial barcode reader simulator and a virtual ZPL
label printer on a raw TCP port, for training, demonstrations and
tests of a Desossa station without its devices.")
include(CPack)
