/*
 * Runs one task on two threads at once: run() publishes a pointer to it under the mutex, serve()
 * calls through that pointer, and its return to null tells run() that the second thread is done.
 */
#include "SharedWork.h"

SharedWork::SharedWork() : m_thread([this](const std::stop_token& stop) { serve(stop); }) {}

SharedWork::~SharedWork() {
    m_thread.request_stop();  // wakes the wait in serve(): the variable watches the token
}

void SharedWork::run(const std::function<void()>& task) {
    {
        const std::scoped_lock lock(m_mutex);
        m_task = &task;
        m_error = nullptr;
    }
    m_changed.notify_all();

    std::exception_ptr ownError;
    try {
        task();
    } catch (...) {
        // Held back until the wait below ends: leaving now could destroy the caller's task while
        // the second thread still uses it.
        ownError = std::current_exception();
    }

    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_task == nullptr; });
    if (ownError)
        std::rethrow_exception(ownError);
    if (m_error)
        std::rethrow_exception(m_error);
}

void SharedWork::serve(const std::stop_token& stop) {
    std::unique_lock lock(m_mutex);
    while (m_changed.wait(lock, stop, [this] { return m_task != nullptr; })) {
        lock.unlock();
        std::exception_ptr error;
        try {
            (*m_task)();
        } catch (...) {
            error = std::current_exception();
        }
        lock.lock();
        m_error = error;
        m_task = nullptr;
        m_changed.notify_all();
    }
}
