#include "Platform/Speech/SpeechEngine.h"

#include "Platform/Foundation/Paths.h"

QString toString(ComputeUnits units)
{
    switch (units) {
    case ComputeUnits::cpuOnly:
        return QStringLiteral("cpuOnly");
    case ComputeUnits::cpuAndGpu:
        return QStringLiteral("cpuAndGPU");
    case ComputeUnits::cpuAndNeuralEngine:
        return QStringLiteral("cpuAndNeuralEngine");
    case ComputeUnits::all:
        return QStringLiteral("all");
    }
    return {};
}

QString SpeechEngine::cacheRoot()
{
    return Paths::applicationSupport() + QStringLiteral("/speech-engine/Models");
}
