# What `cmake --install` puts in place, and so what the packages carry.
# Linux: the programs in bin, their manual pages (gzipped where gzip is found)
# in man1, and the examples, the changelog and the copyright file in the
# package's documentation folder. Windows: the programs, README.txt (the
# README with CR LF line ends), the manual pages as text (where mandoc is
# found) and the examples, all in one folder.
set(example_files SITE1.XYZ SITE2.XYZ answers.txt expected_report.txt expected_check_report.txt)
list(TRANSFORM example_files PREPEND ${PROJECT_SOURCE_DIR}/examples/)

if(WIN32)
  install(TARGETS stadiff stadiff-check RUNTIME DESTINATION .)
  file(READ ${PROJECT_SOURCE_DIR}/README.md readme)
  string(REPLACE "\n" "\r\n" readme "${readme}")
  file(WRITE ${PROJECT_BINARY_DIR}/README.txt "${readme}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/README.md)
  install(FILES ${PROJECT_BINARY_DIR}/README.txt DESTINATION .)
  install(FILES ${example_files} DESTINATION examples)
  find_program(MANDOC mandoc)
  file(GLOB manual_pages CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/doc/*.1)
  foreach(page IN LISTS manual_pages)
    if(NOT MANDOC)
      message(WARNING "mandoc not found: the zip carries no manual pages")
      break()
    endif()
    get_filename_component(name ${page} NAME_WE)
    set(text ${PROJECT_BINARY_DIR}/doc/${name}.txt)
    add_custom_command(OUTPUT ${text}
      COMMAND ${CMAKE_COMMAND} -DMANDOC=${MANDOC} -DPAGE=${page} -DOUT=${text}
        -P ${PROJECT_SOURCE_DIR}/cmake/render_manual.cmake
      DEPENDS ${page} ${PROJECT_SOURCE_DIR}/cmake/render_manual.cmake
      VERBATIM)
    add_custom_target(manual_${name} ALL DEPENDS ${text})
    install(FILES ${text} DESTINATION .)
  endforeach()
  return()
endif()

include(GNUInstallDirs)
install(TARGETS stadiff stadiff-check RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${example_files} DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
install(FILES ${PROJECT_SOURCE_DIR}/doc/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

# gzip -9n: the best compression, and no name or time stamp in the header,
# so that the same sources give the same package.
find_program(GZIP gzip)
function(install_documentation source destination)
  get_filename_component(name ${source} NAME)
  if(NOT GZIP)
    install(FILES ${source} DESTINATION ${destination})
    return()
  endif()
  set(copy ${PROJECT_BINARY_DIR}/doc/${name})
  add_custom_command(OUTPUT ${copy}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${copy}
    COMMAND ${GZIP} -9nf ${copy}
    DEPENDS ${source}
    VERBATIM)
  add_custom_target(doc_${name} ALL DEPENDS ${copy}.gz)
  install(FILES ${copy}.gz DESTINATION ${destination})
endfunction()

file(GLOB manual_pages CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/doc/*.1)
foreach(page IN LISTS manual_pages)
  install_documentation(${page} ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
install_documentation(${PROJECT_SOURCE_DIR}/doc/changelog ${CMAKE_INSTALL_DOCDIR})
