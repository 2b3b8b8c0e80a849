# Precompiled headers, meant for the sanitized build, where each Qt header costs the most to parse.
# Off by default: the normal build then still proves that every source includes what
# it uses, and ccache keeps it quick. -Winvalid-pch turns an unusable header into a failure.
option(MIRVANE_PRECOMPILED_HEADERS "Precompile the Qt and standard headers most sources include" OFF)

set(mirvane_pch_core
  <algorithm> <chrono> <functional> <map> <memory> <optional> <string> <utility> <vector>
  <QByteArray> <QDateTime> <QDir> <QFile> <QHash> <QJsonArray> <QJsonDocument> <QJsonObject>
  <QList> <QObject> <QSet> <QString> <QStringList> <QUuid>)
set(mirvane_pch_widgets ${mirvane_pch_core}
  <QApplication> <QHBoxLayout> <QLabel> <QMouseEvent> <QPainter> <QPainterPath> <QVBoxLayout>
  <QWidget>)

# mirvane_precompile(target core|widgets): gives the target its own precompiled header.
function(mirvane_precompile target kind)
  if(MIRVANE_PRECOMPILED_HEADERS)
    target_precompile_headers(${target} PRIVATE ${mirvane_pch_${kind}})
    target_compile_options(${target} PRIVATE -Winvalid-pch)
  endif()
endfunction()
