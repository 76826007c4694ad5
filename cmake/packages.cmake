# The packages, made by CPack from the install rules: a Debian package from
# a Linux build (`cpack -G DEB`), a zip from a Windows build (`cpack -G ZIP`).
# tools/package.sh makes both.
set(STADIFF_PACKAGE_CONTACT "STADIFF developers <stadiff@example.org>"
  CACHE STRING "Maintainer of the packages: name <address>")

set(CPACK_PACKAGE_NAME stadiff)
set(CPACK_PACKAGE_CONTACT ${STADIFF_PACKAGE_CONTACT})
set(CPACK_PACKAGE_DESCRIPTION
  "Two console programs for land surveyors that compare the stations of two
survey coordinate files (.XYZ).
.
stadiff asks at the console for the two coordinate files and a report
file, and writes, for every station found in both files, the differences
of northing, easting and elevation, first file minus second, to the
report and to the console.
.
stadiff-check reads the same two files the same way and answers what the
report leaves open: counts, statistics per component, the stations beyond
a tolerance (its exit status tells whether any is), the stations found in
one file only, a CSV of every station and a plan view of the differences
(SVG).")
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win32)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION science)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()

include(CPack)
