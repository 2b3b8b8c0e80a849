# Unity builds compile a library's sources a batch at a time, so that the headers they share are
# parsed once per batch. Off for development: a change recompiles the whole batch.
option(MIRVANE_UNITY_BUILD "Compile the libraries of src/ in batches of sources" OFF)
# 16 measured 7% less processor time than 8 for the libraries, and a shorter build on two cores.
set(MIRVANE_UNITY_BATCH_SIZE 16 CACHE STRING "Sources per batch of a unity build")

# Xlib's macros (None, Bool, Status, KeyPress, ...) would reach every later source of a batch and
# break Qt's headers there, so the sources that include X11 or xcb are compiled on their own.
function(mirvane_unity target)
  if(NOT MIRVANE_UNITY_BUILD)
    return()
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${MIRVANE_UNITY_BATCH_SIZE})
  # GCC takes a batch's sources for headers, where a class whose member has a type of the
  # source's anonymous namespace would be a fault; in a source of its own it is not.
  target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  get_target_property(sources ${target} SOURCES)
  foreach(source IN LISTS sources)
    if(source MATCHES "\\.cpp$")
      file(STRINGS "${source}" x11_includes REGEX "^#include <(X11|xcb)/")
      if(x11_includes)
        set_source_files_properties("${source}" TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
    endif()
  endforeach()
endfunction()
