#pragma once

#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>

class ModelContainer;

// One load of a model container shared by every caller: the first caller runs `load`, those who
// ask meanwhile wait for its result, and a failed load is forgotten (its error rethrown to each
// waiting caller) so that the next caller tries again. `loaded` and `running` are the owner's
// members, guarded by the owner's `mutex`, which the caller must not hold.
namespace SharedContainerLoad {

using Future = std::shared_future<std::shared_ptr<ModelContainer>>;

std::shared_ptr<ModelContainer> get(std::mutex& mutex, std::shared_ptr<ModelContainer>& loaded,
    std::optional<Future>& running, const std::function<std::shared_ptr<ModelContainer>()>& load);

} // namespace SharedContainerLoad
