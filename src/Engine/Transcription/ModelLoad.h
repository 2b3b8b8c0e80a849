#pragma once

#include "Platform/Foundation/Task.h"

#include <functional>
#include <memory>
#include <mutex>

// One model load shared by every caller: a caller that finds the model loaded gets it at once,
// one that finds a load running waits for that same load, a failed load is forgotten so that
// the next caller starts again, and a loaded model is kept.
template <typename Model> class ModelLoad
{
public:
    using Loader = std::function<std::shared_ptr<Model>()>;

    // Loads run as tasks of `tasks`.
    ModelLoad(TaskScope& tasks, Loader loader)
        : m_tasks(tasks)
        , m_loader(std::move(loader))
    {
    }

    // Blocking. The model, or the error of the load this caller waited for.
    std::shared_ptr<Model> get()
    {
        Task<std::shared_ptr<Model>> task;
        bool ownLoad = false;
        quint64 generation = 0;
        {
            // NOTE: the look at both fields and the start of a new load are one step, so that
            // a caller arriving during a load waits for that same load.
            std::lock_guard lock(m_mutex);
            if (m_model)
                return m_model;
            if (!m_task.isValid()) {
                m_task = Task<std::shared_ptr<Model>>::start(m_tasks, m_loader);
                ownLoad = true;
            }
            task = m_task;
            generation = m_generation;
        }
        // Only the caller that started the load records its outcome.
        if (!ownLoad)
            return task.wait();
        try {
            std::shared_ptr<Model> model = task.wait();
            std::lock_guard lock(m_mutex);
            // A load forgotten while it ran serves its own caller only.
            if (generation == m_generation)
                m_model = model;
            return model;
        } catch (...) {
            std::lock_guard lock(m_mutex);
            if (generation == m_generation)
                m_task = {};
            throw;
        }
    }

    // Drops the kept model, so that the next caller loads again (a model that has changed on
    // disk, or another was chosen); a load running now is not kept. Callers holding the old one
    // keep it until they let go.
    void forget()
    {
        std::lock_guard lock(m_mutex);
        m_model = nullptr;
        m_task = {};
        ++m_generation;
    }

    bool isLoaded() const
    {
        std::lock_guard lock(m_mutex);
        return m_model != nullptr;
    }

private:
    TaskScope& m_tasks;
    Loader m_loader;
    mutable std::mutex m_mutex;
    std::shared_ptr<Model> m_model;
    Task<std::shared_ptr<Model>> m_task;
    quint64 m_generation = 0;
};
