#pragma once

#include <functional>

class AppModel;
class BubbleController;
class BubbleNotesStore;
class Clock;
class DictationCoordinator;
class MainQueue;
class Pasteboard;
class TaskScope;
class TranscriptHistoryStore;
class UserDefaults;
struct BubbleNote;

// What the control window's pages act on besides the application model; the composition root
// owns every one of them for the life of the pages.
struct PageServices
{
    AppModel& model;
    DictationCoordinator& coordinator;
    BubbleNotesStore& notesStore;
    BubbleController& bubbleController;
    TranscriptHistoryStore& historyStore;
    UserDefaults& defaults;
    Pasteboard& pasteboard;
    MainQueue& mainQueue;
    // Today's date for the day headings.
    Clock& clock;
    // The feedback sheet's sends run here; a send outlives the sheet that started it.
    TaskScope& tasks;
    // Opens an image note's picture in the image viewer; none leaves thumbnails inert.
    std::function<void(const BubbleNote&)> showNoteImage;
};
