# stadiff_layer(<target> <folder> PUBLIC_HEADERS <header>...)
#
# Gives a layer's library two include roots in the build tree, both used as
# `#include "<folder>/<header>"`:
#   layers/<target>/<folder>/<header>  only the public headers (PUBLIC: the
#                                      layer itself and those that link it)
#   layers/<target>-own/<folder>       the whole folder (PRIVATE: its sources)
# Neither holds the source tree's root, so a source reaches no other layer's
# headers but the public ones of the libraries it links. Links are symbolic;
# where the file system has none, the public headers are copied (and copied
# again whenever one changes) and the sources see the source tree's root.
function(stadiff_layer target folder)
  cmake_parse_arguments(PARSE_ARGV 2 layer "" "" "PUBLIC_HEADERS")
  set(public ${PROJECT_BINARY_DIR}/layers/${target})
  set(own ${PROJECT_BINARY_DIR}/layers/${target}-own)
  file(MAKE_DIRECTORY ${public}/${folder} ${own})
  foreach(header IN LISTS layer_PUBLIC_HEADERS)
    set(source ${PROJECT_SOURCE_DIR}/${folder}/${header})
    get_filename_component(room ${public}/${folder}/${header} DIRECTORY)
    file(MAKE_DIRECTORY ${room})
    file(CREATE_LINK ${source} ${public}/${folder}/${header} RESULT linked COPY_ON_ERROR SYMBOLIC)
    if(NOT IS_SYMLINK ${public}/${folder}/${header})
      set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
    endif()
  endforeach()
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${own}/${folder} RESULT linked SYMBOLIC)
  if(NOT linked EQUAL 0)
    set(own ${PROJECT_SOURCE_DIR})
  endif()
  target_include_directories(${target} PUBLIC ${public} PRIVATE ${own})
endfunction()
