#pragma once

class BubbleNotesStore;
class Pasteboard;
struct BubbleNote;

// Puts a note on the clipboard: its picture as image/png when it has one that decodes,
// otherwise its text; an empty note leaves the clipboard empty.
namespace NoteClipboard {

void copy(const BubbleNote& note, const BubbleNotesStore& store, Pasteboard& pasteboard);

} // namespace NoteClipboard
