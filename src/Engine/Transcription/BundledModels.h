#pragma once

// Speech-model folders shipped in the application's resources ("Models"), copied into the
// speech engine's own cache so that the first launch loads them without a download.
namespace BundledModels {

// Copies every shipped model folder that the cache does not hold yet, or holds with any file
// that no longer matches what setup recorded of it (its .files: every file's SHA-256; an older
// setup's .verified: model.bin's), and never seeds a copy that does not match. Safe while other
// processes seed the same cache. Synchronous; called once at launch, before any speech model
// loads: a copy already checked costs a look at each file's size, inode and change time, and
// a week after its last hash, one more hash. Never fails: problems go to the log, and the engine fetches a model that
// could not be seeded when it needs it.
void seedCacheIfNeeded();

} // namespace BundledModels
