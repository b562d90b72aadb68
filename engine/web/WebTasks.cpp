// The browser's tasks run on the few Web Workers kept for them (BLOCKPUZZLE_TASK_WORKERS,
// within the page's thread pool, cmake/Web.cmake), started on the first piece of work,
// or with none (the build's default) on the thread that asks for the result, when it
// asks. Starting a worker costs the page a copy of the program before the first frame.
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/tasks.hpp"

#ifndef BLOCKPUZZLE_TASK_WORKERS
#define BLOCKPUZZLE_TASK_WORKERS 0
#endif

namespace eng::tasks {

namespace {
thread_local bool t_worker = false;

struct Pool {
    std::mutex m;
    std::condition_variable wake;
    std::deque<std::function<void()>> jobs;
    std::vector<std::thread> threads;  // run for the page's life

    void start() {
        for (int i = 0; i < BLOCKPUZZLE_TASK_WORKERS; ++i)
            threads.emplace_back([this] {
                t_worker = true;
                for (;;) {
                    std::function<void()> job;
                    {
                        std::unique_lock<std::mutex> lock(m);
                        wake.wait(lock, [this] { return !jobs.empty(); });
                        job = std::move(jobs.front());
                        jobs.pop_front();
                    }
                    job();
                }
            });
        for (auto& t : threads) t.detach();
    }
};

Pool& pool() {
    static Pool* p = [] {
        auto* made = new Pool;  // never destroyed: its workers outlive main()
        made->start();
        return made;
    }();
    return *p;
}
}  // namespace

bool Pooled() { return true; }
// With no workers every piece runs when its result is asked for, on the thread that asks.
bool OnWorker() { return BLOCKPUZZLE_TASK_WORKERS == 0 || t_worker; }
int Workers() { return BLOCKPUZZLE_TASK_WORKERS; }

void Submit(std::function<void()> job) {
    Pool& p = pool();
    {
        std::lock_guard<std::mutex> lock(p.m);
        p.jobs.push_back(std::move(job));
    }
    p.wake.notify_one();
}

}  // namespace eng::tasks
