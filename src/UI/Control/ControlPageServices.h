#pragma once

class AppModel;
class BubbleController;
class BubbleNotesStore;
class PermissionsManager;
struct PageServices;

// What the control window's pages are built over; the composition root owns every one.
struct ControlPageServices
{
    AppModel& model;
    PermissionsManager& permissions;
    // Null while the notes shelf is not running.
    BubbleController* bubble = nullptr;
    BubbleNotesStore* notes = nullptr;
    // What the notes, history and plugins pages act on; null leaves them as placeholders.
    PageServices* pages = nullptr;
};
