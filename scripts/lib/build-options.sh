# shellcheck shell=bash
# The options every build folder of the scripts is configured with, so that the tests, the
# package and the benches share one folder without building anything twice.
# Qt's headers cost more to parse than most of our sources to compile: precompiled headers
# and lld save much of the build. Line tables are enough for a failing test's backtrace; full
# debug information made every test program over 100 MB to write and link.
# A unity build compiles the libraries' sources in batches, parsing their shared headers once per
# batch: from nothing, it took a fifth off the build's processor time and half off the sanitized pass's.
# The test programs link the project's libraries as shared ones: the build folder is 1 GB, not 7.
# The /usr prefix is the Debian package's; the program finds its data relative to itself, so the
# prefix is in no compiled file but the desktop entry.
build_options=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMIRVANE_WARNINGS_AS_ERRORS=ON -DCMAKE_INSTALL_PREFIX=/usr
  -DMIRVANE_PRECOMPILED_HEADERS=ON -DMIRVANE_USE_LLD=ON -DMIRVANE_UNITY_BUILD=ON -DMIRVANE_SHARED_LIBRARIES=ON
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG")
