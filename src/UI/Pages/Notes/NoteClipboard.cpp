/*
 * Clears the clipboard first, then offers the note's picture file byte for byte, or its text.
 */
#include "UI/Pages/Notes/NoteClipboard.h"

#include "Engine/Notes/BubbleNote.h"
#include "Engine/Notes/BubbleNotesStore.h"
#include "Platform/Pasteboard/Pasteboard.h"

#include <QFile>
#include <QImage>

namespace NoteClipboard {

void copy(const BubbleNote& note, const BubbleNotesStore& store, Pasteboard& pasteboard)
{
    pasteboard.clearContents();
    if (const std::optional<QString> path = store.imageURL(note)) {
        QFile file(*path);
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = file.readAll();
            // Decoding is only a test and its result is dropped; a file that cannot be opened or
            // decoded falls through to the text.
            if (!QImage::fromData(bytes).isNull()) {
                pasteboard.setContents({{QStringLiteral("image/png"), bytes}});
                return;
            }
        }
    }
    if (!note.text.isEmpty())
        pasteboard.setString(note.text, false);
}

} // namespace NoteClipboard
