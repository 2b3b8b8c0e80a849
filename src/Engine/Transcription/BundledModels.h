#pragma once

// Speech-model folders shipped in the application's resources ("Models"), copied into the
// speech engine's own cache so that the first launch loads them without a download.
namespace BundledModels {

// Copies every shipped model folder that the cache does not hold yet. Synchronous; called once
// at launch, before any speech model loads. Never fails: problems go to the log, and the
// engine fetches a model that could not be seeded when it needs it.
void seedCacheIfNeeded();

} // namespace BundledModels
