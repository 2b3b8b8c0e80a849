#pragma once

#include "Eval/EvalAudio.h"
#include "Platform/Speech/SpeechEngine.h"

#include <QDir>
#include <QFile>

#include <cmath>
#include <map>

// A folder of evaluation cases whose recordings a scripted engine tells apart: case k is a
// steady level of k/64 (exact in 16 bits), which the answer reads back from the last sample.
class EvalCaseFolder
{
public:
    explicit EvalCaseFolder(QString path)
        : m_path(std::move(path))
    {
        QDir().mkpath(m_path);
    }

    const QString& path() const { return m_path; }

    // Adds "<name>.wav" heard as `heard` (or failing with `error`) and "<name>.txt".
    void add(const QString& name, const QString& reference, const QString& heard, const QString& error = {},
        double seconds = 1.0)
    {
        const int key = int(m_answers.size()) + 1;
        m_answers[key] = {heard, error};
        EvalAudio::writeWav16k(std::vector<float>(std::size_t(seconds * 16000), float(key) / 64.0f),
            QDir(m_path).filePath(name + QStringLiteral(".wav")));
        write(name + QStringLiteral(".txt"), reference.toUtf8());
    }

    void write(const QString& name, const QByteArray& content) const
    {
        QFile file(QDir(m_path).filePath(name));
        file.open(QIODevice::WriteOnly);
        file.write(content);
    }

    // The recognition of one of this folder's recordings; empty text for anything else.
    Recognition answer(std::span<const float> samples) const
    {
        if (samples.empty())
            return {};
        const auto found = m_answers.find(int(std::lround(samples.back() * 64.0f)));
        if (found == m_answers.end())
            return {};
        if (!found->second.error.isEmpty())
            throw SpeechEngineError(found->second.error);
        return Recognition {found->second.heard, 0.9f, std::nullopt};
    }

private:
    struct Answer
    {
        QString heard;
        QString error;
    };

    QString m_path;
    std::map<int, Answer> m_answers;
};
