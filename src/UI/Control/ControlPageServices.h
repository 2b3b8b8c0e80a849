#pragma once

class AppModel;
class BubbleController;
class BubbleNotesStore;
class Clock;
class FaviconLoader;
class MainQueue;
class Pasteboard;
class PermissionsManager;
class ReduceMotion;
class UserDefaults;
struct PageServices;
struct SettingsPageServices;

// What the control window's pages are built over; the composition root owns every one.
struct ControlPageServices
{
    AppModel& model;
    PermissionsManager& permissions;
    UserDefaults& defaults;
    ReduceMotion& reduceMotion;
    // "Now" of relative times.
    Clock& clock;
    // The one-shot delays of the pages (the copied state's reset, the practice box's focus).
    MainQueue& mainQueue;
    // Where "Copy" puts a transcript.
    Pasteboard& pasteboard;
    // The websites' icons of the writing-style page.
    FaviconLoader& favicons;
    // Null while the notes shelf is not running.
    BubbleController* bubble = nullptr;
    BubbleNotesStore* notes = nullptr;
    // What the notes, history and plugins pages act on; null leaves them as placeholders.
    PageServices* pages = nullptr;
    // What the settings page acts on; null leaves it as a placeholder.
    SettingsPageServices* settings = nullptr;
};
