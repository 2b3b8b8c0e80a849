# Every third-party library the layers use, found once.
find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets Multimedia DBus Svg Concurrent Network Test)
# QtTest names each test's own folders in a definition, which makes every test's precompiled header
# differ; the folders serve only QFINDTESTDATA, which the tests don't use (fixtures come from
# MIRVANE_TEST_FIXTURES).
get_target_property(qt_test_definitions Qt6::Test INTERFACE_COMPILE_DEFINITIONS)
list(FILTER qt_test_definitions EXCLUDE REGEX "^QT_TESTCASE_")
set_target_properties(Qt6::Test PROPERTIES INTERFACE_COMPILE_DEFINITIONS "${qt_test_definitions}")
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(CURL REQUIRED)
find_package(ICU REQUIRED COMPONENTS uc i18n)
find_package(X11 REQUIRED)

pkg_check_modules(SECRET REQUIRED IMPORTED_TARGET libsecret-1)
pkg_check_modules(ATSPI REQUIRED IMPORTED_TARGET atspi-2 gobject-2.0)
pkg_check_modules(GLIB REQUIRED IMPORTED_TARGET glib-2.0 gio-2.0)
pkg_check_modules(SOXR REQUIRED IMPORTED_TARGET soxr)
pkg_check_modules(PULSE REQUIRED IMPORTED_TARGET libpulse)
pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)
# The Parakeet models' tokenizer.
pkg_check_modules(SENTENCEPIECE REQUIRED IMPORTED_TARGET sentencepiece)
# The Parakeet models' model_config.yaml.
pkg_check_modules(YAMLCPP REQUIRED IMPORTED_TARGET yaml-cpp)
# Native Wayland sessions: the registry probe, the virtual keyboard and the data-control clipboard.
pkg_check_modules(WAYLAND REQUIRED IMPORTED_TARGET wayland-client xkbcommon)
pkg_get_variable(WAYLAND_SCANNER wayland-scanner wayland_scanner)
if(NOT WAYLAND_SCANNER)
  message(FATAL_ERROR "wayland-scanner not found (Debian package libwayland-bin)")
endif()
# Compressed evaluation recordings (m4a, caf); without it those files are reported unreadable.
pkg_check_modules(FFMPEG IMPORTED_TARGET libavformat libavcodec libavutil)

# pocketsphinx.pc points at an include folder that does not exist; find the headers directly.
find_path(SPHINXBASE_INCLUDE_DIR cmd_ln.h PATH_SUFFIXES x86_64-linux-gnu/sphinxbase sphinxbase REQUIRED)
get_filename_component(SPHINXBASE_INCLUDE_PARENT "${SPHINXBASE_INCLUDE_DIR}" DIRECTORY)
find_path(POCKETSPHINX_INCLUDE_DIR pocketsphinx.h PATH_SUFFIXES pocketsphinx REQUIRED)
find_library(POCKETSPHINX_LIBRARY pocketsphinx REQUIRED)
find_library(SPHINXBASE_LIBRARY sphinxbase REQUIRED)
add_library(mirvane_pocketsphinx INTERFACE)
target_include_directories(mirvane_pocketsphinx SYSTEM INTERFACE
  "${POCKETSPHINX_INCLUDE_DIR}" "${SPHINXBASE_INCLUDE_DIR}" "${SPHINXBASE_INCLUDE_PARENT}")
target_link_libraries(mirvane_pocketsphinx INTERFACE "${POCKETSPHINX_LIBRARY}" "${SPHINXBASE_LIBRARY}")

find_library(FST_LIBRARY fst REQUIRED)
find_library(FST_SCRIPT_LIBRARY fstscript REQUIRED)
find_path(FST_INCLUDE_DIR fst/fst.h REQUIRED)
find_library(ESPEAK_NG_LIBRARY espeak-ng REQUIRED)
find_path(ESPEAK_NG_INCLUDE_DIR espeak-ng/speak_lib.h REQUIRED)

# The Whisper network's matrix products (float32 and int8); oneDNN runs them on OpenMP threads, which
# the network's own loops share.
find_library(DNNL_LIBRARY dnnl REQUIRED)
find_path(DNNL_INCLUDE_DIR oneapi/dnnl/dnnl.h REQUIRED)
find_package(OpenMP REQUIRED COMPONENTS CXX)
