#pragma once

#include <QList>

// A prompt cache: one key-value cache per model layer, reusable across conversations.
class KeyValueCache
{
public:
    virtual ~KeyValueCache() = default;

    // Tokens held by each layer, first layer first; empty when the cache has no layers.
    virtual QList<int> layerTokenCounts() const = 0;
    // Removes `tokens` tokens from the end of every layer.
    virtual void trim(int tokens) = 0;
};
