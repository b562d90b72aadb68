// Work handed off the caller's thread (the start-up art, the music), run as the build's
// backend runs it: the desktop gives each piece a thread of its own; the browser, where a
// thread is a Web Worker that the page starts before the game, runs them on a few
// workers kept for the purpose. Callers get a std::future either way and never learn
// which. Work handed off from one of those workers runs when its result is asked for, on
// that worker, so that no piece waits for a worker that waits for it.
#pragma once
#include <functional>
#include <future>
#include <memory>
#include <type_traits>
#include <utility>

namespace eng::tasks {

// True: Start hands work to Submit's workers; false: each piece gets a std::async thread.
bool Pooled();
// On one of Submit's workers (or a build with none): work started here is deferred.
bool OnWorker();
// How many workers Submit's queue has (Pooled builds; 0 elsewhere).
int Workers();
// Queues a piece of work for the workers (Pooled builds with at least one worker: with
// none nothing would ever take it, so callers do the work when they need its result).
void Submit(std::function<void()> job);

template <class F>
auto Start(F&& f) -> std::future<std::invoke_result_t<std::decay_t<F>>> {
    using R = std::invoke_result_t<std::decay_t<F>>;
    if (!Pooled()) return std::async(std::launch::async, std::forward<F>(f));
    if (OnWorker()) return std::async(std::launch::deferred, std::forward<F>(f));
    auto task = std::make_shared<std::packaged_task<R()>>(std::forward<F>(f));
    auto result = task->get_future();
    Submit([task] { (*task)(); });
    return result;
}

}  // namespace eng::tasks
