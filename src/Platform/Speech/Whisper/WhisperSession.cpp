#include "Platform/Speech/Whisper/WhisperSession.h"

#include "Platform/Speech/SpeechEngine.h"

struct WhisperSession::Buffers
{ };

WhisperSession::WhisperSession(std::shared_ptr<const WhisperModel> model, int maxSequences)
    : m_model(std::move(model))
    , m_maxSequences(maxSequences)
    , m_buffers(std::make_unique<Buffers>())
{
}

WhisperSession::~WhisperSession() = default;

void WhisperSession::encode(std::span<const float>, int)
{
}

int WhisperSession::encodedPositions() const
{
    return 0;
}

int WhisperSession::vocabularySize() const
{
    return m_model->dimensions().vocabularySize;
}

int WhisperSession::maxSequences() const
{
    return m_maxSequences;
}

void WhisperSession::reset(int)
{
}

std::span<const float> WhisperSession::append(std::span<const int>, int, std::span<const int>)
{
    throw SpeechEngineError(QStringLiteral("the Whisper decoder isn't built yet"));
}

void WhisperSession::reorder(std::span<const int>)
{
}

WhisperAlignmentScores WhisperSession::align(std::span<const int>, std::span<const std::pair<int, int>>)
{
    return {};
}
