// A few connections of one kind shared by the server's threads: a caller takes one,
// uses it alone, and gives it back when its lease ends.
#pragma once
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace lbserver {

template <class Conn>
class Pool {
public:
    class Lease {
    public:
        Lease(Pool* p, std::unique_ptr<Conn> c) : pool_(p), conn_(std::move(c)) {}
        Lease(Lease&& o) noexcept = default;
        ~Lease() {
            if (conn_) pool_->give(std::move(conn_));
        }
        Conn* operator->() { return conn_.get(); }
        Conn& operator*() { return *conn_; }

    private:
        Pool* pool_;
        std::unique_ptr<Conn> conn_;
    };
    void Add(std::unique_ptr<Conn> c) { give(std::move(c)); }
    Lease Take() {
        std::unique_lock<std::mutex> g(mu_);
        cv_.wait(g, [&] { return !free_.empty(); });
        auto c = std::move(free_.back());
        free_.pop_back();
        return Lease(this, std::move(c));
    }

private:
    void give(std::unique_ptr<Conn> c) {
        {
            std::lock_guard<std::mutex> g(mu_);
            free_.push_back(std::move(c));
        }
        cv_.notify_one();
    }
    std::mutex mu_;
    std::condition_variable cv_;
    std::vector<std::unique_ptr<Conn>> free_;
};

}  // namespace lbserver
