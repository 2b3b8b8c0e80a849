#pragma once

#include "Engine/Notes/BubbleNote.h"
#include "Engine/Notes/NotesPersistedState.h"
#include "Platform/Foundation/StoreFile.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QUuid>

#include <optional>

class Clock;

// The notes of the notes shelf, where its panel and ball were left, its layout and plugin
// settings, kept in "notes.json" with the images in "note-images" beside it. Every operation
// that changes something writes the file at once; one that changes nothing writes nothing and
// announces nothing. Main thread only.
class BubbleNotesStore : public QObject
{
    Q_OBJECT

public:
    // Loads `folder`/notes.json. A file that cannot be read leaves the store at its defaults
    // and is moved aside at once.
    BubbleNotesStore(Clock& clock, const QString& folder, QObject* parent = nullptr);
    ~BubbleNotesStore() override;
    Q_DISABLE_COPY(BubbleNotesStore)

    const QList<BubbleNote>& notes() const { return m_state.notes; }
    bool isPanelVisible() const { return m_state.panelVisible; }
    bool isPanelCollapsed() const { return m_state.panelCollapsed; }
    const std::optional<QPointF>& panelTopLeft() const { return m_state.panelTopLeft; }
    const std::optional<QPointF>& ballTopLeft() const { return m_state.ballTopLeft; }
    const std::optional<QSizeF>& panelSize() const { return m_state.panelSize; }
    const std::optional<QSizeF>& panelSizeDay() const { return m_state.dayPanelSize; }
    BubbleNoteLayout noteLayout() const { return m_state.noteLayout; }
    const NotesPluginConfig& plugins() const { return m_state.plugins; }
    bool pinTop() const { return m_state.pinTop; }
    bool showDone() const { return m_state.showDone; }
    const QString& filePath() const { return m_file.path(); }
    const QString& imageFolder() const { return m_imageFolder; }
    // Why the file did not keep this store's state, for the page that shows it (StoreFile::problem).
    const QString& fileProblem() const { return m_file.problem(); }
    // Writes the state again when the last write failed; quitting calls it.
    void saveIfBehind();

    // Blank text adds nothing.
    std::optional<BubbleNote> addNote(
        const QString& text, const std::optional<QString>& appBundleID, const std::optional<QString>& appName);
    // Writes the PNG into the image folder first; empty data or a failed write adds nothing.
    std::optional<BubbleNote> addImageNote(const QByteArray& png, const QString& caption,
        const std::optional<QString>& appBundleID, const std::optional<QString>& appName);

    void setText(const QUuid& id, const QString& text);
    void setDone(const QUuid& id, bool done);
    void setPinned(const QUuid& id, bool pinned);
    // Clamped to the board; the last column means done.
    void setColumn(const QUuid& id, qint64 column);
    // Removes every note with the id and deletes their image files.
    void remove(const QUuid& id);
    void removeAll();
    // The note's image file, or none when its stored name is not a bare file name.
    std::optional<QString> imageURL(const BubbleNote& note) const;

    void setPanelVisible(bool visible);
    void setPanelCollapsed(bool collapsed);
    void setPanelTopLeft(const QPointF& point);
    void setBallTopLeft(const QPointF& point);
    void setPanelSize(const std::optional<QSizeF>& size);
    void setDayPanelSize(const std::optional<QSizeF>& size);
    void togglePinTop();
    void toggleShowDone();

    // Positions read from a file written with a bottom-left origin. `translateLegacyGeometry`
    // turns them into top-left ones once, given the height of the screen at the origin.
    bool hasLegacyGeometry() const { return m_state.legacyGeometry; }
    void translateLegacyGeometry(double originScreenHeight);

    bool isLayoutAvailable(BubbleNoteLayout layout) const;
    void setNoteLayout(BubbleNoteLayout layout);
    void setPlugin(NotesPlugin plugin, bool enabled);
    void setCardColumns(int columns);

Q_SIGNALS:
    void notesChanged();
    void panelVisibleChanged(bool visible);
    void panelCollapsedChanged(bool collapsed);
    void noteLayoutChanged(BubbleNoteLayout layout);
    void pluginsChanged();
    // After the file was written, when the layout, the plugins or the card columns changed.
    void layoutDidChange();
    // After fileProblem() changed.
    void fileProblemChanged();

private:
    BubbleNote* find(const QUuid& id);
    void insertAtFront(const BubbleNote& note);
    void deleteImages(const QList<BubbleNote>& notes) const;
    void save();

    Clock& m_clock;
    StoreFile m_file;
    QString m_imageFolder;
    NotesPersistedState m_state;
};
