# lld links the many sanitized test programs several times faster than the default linker.
include(CheckLinkerFlag)
option(MIRVANE_USE_LLD "Link with lld where the compiler can use it" OFF)
if(MIRVANE_USE_LLD)
  check_linker_flag(CXX -fuse-ld=lld MIRVANE_HAVE_LLD)
  if(MIRVANE_HAVE_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
endif()
