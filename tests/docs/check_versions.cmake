# Every manual page (.TH, "<program> <version>") and the changelog's newest
# entry name the version of the release.
# Use: cmake -DVERSION=<version> -DDOC=<doc folder> -P check_versions.cmake
string(REPLACE "." "\\." version ${VERSION})
file(GLOB pages ${DOC}/*.1)
foreach(page IN LISTS pages)
  file(STRINGS ${page} heading REGEX "^\\.TH ")
  if(NOT heading MATCHES "\"[a-z-]+ ${version}\"")
    message(SEND_ERROR "${page}: the heading `${heading}` does not name version ${VERSION}")
  endif()
endforeach()
file(STRINGS ${DOC}/changelog entry LIMIT_COUNT 1)
if(NOT entry MATCHES "^stadiff \\(${version}\\) ")
  message(SEND_ERROR "${DOC}/changelog: the newest entry `${entry}` is not version ${VERSION}")
endif()
