# quirelane_include_root(<target> <path>...): gives <target> an include root of its own, a folder
# of the build tree that holds only the listed paths of src/ (a layer's folder, or single headers)
# as links under their own names. `#include "document/xml/xml_parser.h"` then compiles only in a
# target that links the one publishing document/xml, so an include across the layers that the
# links do not allow fails to build. Where the build machine cannot make a symbolic link (Windows
# without the right to), the target publishes all of src/ instead: it builds alike, without that
# check.
function(quirelane_include_root target)
  set(root ${PROJECT_BINARY_DIR}/include/${target})
  foreach(path IN LISTS ARGN)
    set(link ${root}/${path})
    get_filename_component(parent ${link} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${path} ${link} RESULT failed SYMBOLIC)
    if(failed)
      message(STATUS "${target}: cannot link ${link} (${failed}); it uses all of src/")
      set(root ${PROJECT_SOURCE_DIR}/src)
      break()
    endif()
  endforeach()
  target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${root}>)
endfunction()
