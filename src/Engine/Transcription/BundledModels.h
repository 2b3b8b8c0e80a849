#pragma once

// Speech-model folders shipped in the application's resources ("Models"), copied into the
// speech engine's own cache so that the first launch loads them without a download.
namespace BundledModels {

// Copies every shipped model folder that the cache does not hold yet, or holds with a model.bin
// that no longer matches what setup recorded of it (its .verified: size and SHA-256), and never
// seeds a copy that does not match. Safe while other processes seed the same cache. Synchronous;
// called once at launch, before any speech model loads: a copy already checked costs a look at
// its size and time. Never fails: problems go to the log, and the engine fetches a model that
// could not be seeded when it needs it.
void seedCacheIfNeeded();

} // namespace BundledModels
