// The notes file, layouts and panel geometry included: whatever the file holds, reading it
// neither crashes nor loses what it read when the state is written back and read again.
#include "Engine/Notes/BubbleNotesStore.h"
#include "Engine/Notes/NotesPersistedState.h"
#include "Fakes/ManualClock.h"
#include "FuzzInput.h"
#include "Platform/Foundation/JsonCoding.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    LogCapture quiet;
    const QString folder = FuzzInput::emptyFolder();
    const QString path = folder + QStringLiteral("/notes.json");
    FuzzInput::writeFile(path, FuzzInput::bytes(data, size));

    const JsonFile::ReadResult file = JsonFile::read(path);
    if (file.status == JsonFile::ReadStatus::ok) {
        if (const std::optional<NotesPersistedState> state = NotesPersistedState::decode(file.document)) {
            const std::optional<NotesPersistedState> again = NotesPersistedState::decode(state->encode());
            FuzzInput::require(again == state);
        }
    }
    ManualClock clock;
    BubbleNotesStore store(clock, folder);
    store.saveIfBehind();
    return 0;
}
