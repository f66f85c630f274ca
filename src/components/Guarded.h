// Runs event handlers so that no exception ever crosses Qt's event dispatch.
#pragma once

#include <functional>

// Calls the handler; a std::exception it throws goes to the application's error handler.
void runGuarded(const std::function<void()>& handler) noexcept;

// A slot for connect() that runs handler through runGuarded, ignoring the signal's arguments.
template <typename Handler>
auto guarded(Handler handler) {
    return [handler = std::move(handler)]() { runGuarded(handler); };
}
