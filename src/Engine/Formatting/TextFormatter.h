#pragma once

#include <QString>
#include <QStringList>

struct FormattingStyle;

// The formatting seam of the pipeline. format blocks on a worker thread and throws a
// MirvaneError on failure; the four hooks return at once (work they start runs on its own)
// and do nothing unless a formatter provides them.
class TextFormatter
{
public:
    virtual ~TextFormatter() = default;

    virtual QString format(const QString& text, const QStringList& hints, const FormattingStyle& style) = 0;
    // Called once the speech model is ready or failed to load.
    virtual void prewarm() { }
    // Called when a dictation starts, with whether the speech model is already loaded.
    virtual void warmForDictation(bool speechReady) { Q_UNUSED(speechReady); }
    // Called when a recording long enough to transcribe stops, before transcription.
    virtual void rampForMerge() { }
    // Called when self-correction repair is switched off.
    virtual void releaseModels() { }
};
