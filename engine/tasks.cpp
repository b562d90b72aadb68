// The desktop's tasks run on threads of their own, side by side.
#include "engine/tasks.hpp"

namespace eng::tasks {
bool Pooled() { return false; }
bool OnWorker() { return false; }
int Workers() { return 0; }
void Submit(std::function<void()> job) { job(); }  // not called: Start gives each piece a thread
}  // namespace eng::tasks
