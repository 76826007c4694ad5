# What `cmake --install` puts in place, and so what the packages carry.
# Linux: the programs in bin, their manual pages (gzipped where gzip is found)
# in man1, the examples, the changelog and the copyright file in the
# package's documentation folder, and lintian's override of a tag that does
# not apply. Windows: the programs, README.txt (the Windows user's README,
# doc/README-windows.txt), the manual pages as text (where mandoc is found)
# and the examples, all in one folder, every text file with CR LF line ends.
set(example_files SITE1.XYZ SITE2.XYZ answers.txt expected_report.txt expected_check_report.txt
  DEPOT1.XYZ DEPOT2.XYZ expected_fit_report.txt)
list(TRANSFORM example_files PREPEND ${PROJECT_SOURCE_DIR}/examples/)

if(WIN32)
  install(TARGETS stadiff stadiff-check RUNTIME DESTINATION .)
  # install_text(SOURCE DESTINATION NAME): a copy of the text file with CR LF
  # line ends, made when the build is configured.
  function(install_text source destination name)
    file(READ ${source} text)
    string(REPLACE "\r\n" "\n" text "${text}")
    string(REPLACE "\n" "\r\n" text "${text}")
    set(copy ${PROJECT_BINARY_DIR}/crlf/${destination}/${name})
    file(WRITE ${copy} "${text}")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
    install(FILES ${copy} DESTINATION ${destination})
  endfunction()
  install_text(${PROJECT_SOURCE_DIR}/doc/README-windows.txt . README.txt)
  foreach(example IN LISTS example_files)
    get_filename_component(name ${example} NAME)
    install_text(${example} examples ${name})
  endforeach()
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
install(FILES ${PROJECT_SOURCE_DIR}/doc/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
  RENAME stadiff)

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
