# Project-wide compile settings, carried by an interface target every layer links.
add_library(mirvane_options INTERFACE)
target_compile_options(mirvane_options INTERFACE -Wall -Wextra -Wno-missing-field-initializers)
if(MIRVANE_WARNINGS_AS_ERRORS)
  target_compile_options(mirvane_options INTERFACE -Werror)
endif()
# GLib headers use "signals" as a member name; Qt's keyword macros would break them.
target_compile_definitions(mirvane_options INTERFACE QT_NO_KEYWORDS)

# The sanitizers, on their own target so that code built with other settings (the C++17
# grammar library) is instrumented too.
add_library(mirvane_sanitize INTERFACE)
if(MIRVANE_SANITIZE)
  # -Og -g1 keeps the instrumented build quick (the grammar's OpenFST code takes half the time
  # it takes at -O1) and its reports readable (file and line).
  # GCC's flow analysis sees through the sanitizer checks poorly and reports maybe-uninitialized
  # values inside Qt's headers; the normal build keeps that warning.
  # The code under test is instrumented; the test programs' own bodies (MIRVANE_TEST_PROGRAM) are
  # built plain and linked with the runtimes, which halves what the sanitized pass compiles.
  set(instrumented "$<NOT:$<BOOL:$<TARGET_PROPERTY:MIRVANE_TEST_PROGRAM>>>")
  target_compile_options(mirvane_sanitize INTERFACE
    "$<${instrumented}:-fsanitize=address,undefined;-fno-omit-frame-pointer;-fno-sanitize-recover=undefined;-Og;-g1;-Wno-maybe-uninitialized>")
  target_link_options(mirvane_sanitize INTERFACE -fsanitize=address,undefined)
endif()
target_link_libraries(mirvane_options INTERFACE mirvane_sanitize)
