# lld links the many sanitized test programs several times faster than the default linker.
include(CheckLinkerFlag)
option(MIRVANE_USE_LLD "Link with lld where the compiler can use it" OFF)
if(MIRVANE_USE_LLD)
  check_linker_flag(CXX -fuse-ld=lld MIRVANE_HAVE_LLD)
  if(MIRVANE_HAVE_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
endif()

# Linked statically, each of the 255 test programs copied the libraries' code into a ~30 MB file
# of its own (5 of a build folder's 7 GB). Shared, the libraries are written once. The installed
# program is linked statically unless this is on.
option(MIRVANE_SHARED_LIBRARIES "Build the project's libraries as shared libraries" OFF)
if(MIRVANE_SHARED_LIBRARIES)
  set(MIRVANE_LIBRARY_KIND SHARED)
  # The static pieces of a shared library (the Wayland protocol stubs) must be relocatable too.
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  # A library names every library it uses, as a static library's users did for it.
  add_link_options("$<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,SHARED_LIBRARY>:LINKER:--no-undefined>")
else()
  set(MIRVANE_LIBRARY_KIND STATIC)
endif()
