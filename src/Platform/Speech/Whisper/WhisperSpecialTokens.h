#pragma once

// The ids of the tokens that steer a decode, looked up by their strings in the vocabulary.
struct WhisperSpecialTokens
{
    int endOfText = -1;
    int startOfTranscript = -1;
    int english = -1;
    int transcribe = -1;
    int startOfPrevious = -1;
    // <|nospeech|>, or <|nocaptions|> in older English-only vocabularies.
    int noSpeech = -1;
    int noTimestamps = -1;
    // <|0.00|>: every id from here on is a timestamp, 0.02 s apart.
    int timestampBegin = -1;
};
