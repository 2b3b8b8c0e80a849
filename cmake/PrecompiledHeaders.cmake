# Precompiled headers: each Qt header costs more to parse than most of our sources do to compile.
# -Winvalid-pch turns an unusable header into a failure instead of a silent slow build.
option(MIRVANE_PRECOMPILED_HEADERS "Precompile the Qt and standard headers most sources include" OFF)

set(mirvane_pch_core
  <algorithm> <chrono> <functional> <map> <memory> <optional> <string> <utility> <vector>
  <QByteArray> <QDateTime> <QDir> <QFile> <QHash> <QJsonArray> <QJsonDocument> <QJsonObject>
  <QList> <QObject> <QSet> <QString> <QStringList> <QUuid>)
set(mirvane_pch_widgets ${mirvane_pch_core}
  <QApplication> <QHBoxLayout> <QLabel> <QMouseEvent> <QPainter> <QPainterPath> <QVBoxLayout>
  <QWidget>)
set(mirvane_pch_tests ${mirvane_pch_widgets}
  <QTest> <QSignalSpy> <QTemporaryDir> <QProcess>)

# mirvane_precompile(target core|widgets|tests [OWN]): the targets of one kind share the first
# one's precompiled header (each is ~150 MB on disk); they are built with the same options, and
# -Winvalid-pch fails the build if that ever stops being true. OWN gives the target a header of
# its own, for a target whose options differ.
function(mirvane_precompile target kind)
  if(NOT MIRVANE_PRECOMPILED_HEADERS)
    return()
  endif()
  target_compile_options(${target} PRIVATE -Winvalid-pch)
  # A shared library's own <target>_EXPORTS definition would make one library's header unusable
  # for the next; nothing reads it.
  set_target_properties(${target} PROPERTIES DEFINE_SYMBOL "")
  get_property(owner GLOBAL PROPERTY mirvane_pch_owner_${kind})
  if(owner AND NOT "OWN" IN_LIST ARGN)
    target_precompile_headers(${target} REUSE_FROM ${owner})
    return()
  endif()
  target_precompile_headers(${target} PRIVATE ${mirvane_pch_${kind}})
  if(NOT owner AND NOT "OWN" IN_LIST ARGN)
    set_property(GLOBAL PROPERTY mirvane_pch_owner_${kind} ${target})
  endif()
endfunction()

# mirvane_precompile_reused(target from): compiles the target with the header `from` precompiled,
# so that many small programs share one (they must be built with the same options).
# A test's own Q_OBJECT classes are in its source, so its generated moc file is all but empty and
# compiles faster without the header than it loads it.
function(mirvane_precompile_reused target from)
  if(MIRVANE_PRECOMPILED_HEADERS)
    target_precompile_headers(${target} REUSE_FROM ${from})
    target_compile_options(${target} PRIVATE -Winvalid-pch)
    get_target_property(binary_dir ${target} BINARY_DIR)
    set_source_files_properties("${binary_dir}/${target}_autogen/mocs_compilation.cpp"
      TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  endif()
endfunction()
