#include "server/Renewer.h"

#include <algorithm>
#include <chrono>

#include "platform/net/EnetServer.h"

namespace sc {

DirectoryRenewer::DirectoryRenewer(RoomDirectory& directory, double period) : directory_(directory), period_(period) {}

DirectoryRenewer::~DirectoryRenewer() { Stop(); }

void DirectoryRenewer::Add(const RoomNode& node, HeldRooms& held) { entries_.push_back({node, &held}); }

void DirectoryRenewer::Start() {
    if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
}

void DirectoryRenewer::Stop() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void DirectoryRenewer::RenewAll() {
    for (Entry& e : entries_) {
        // Held across the call: a node that retires meanwhile waits for it, then leaves the
        // directory after it, never before.
        std::lock_guard lock(e.held->renewal());
        if (e.held->retired()) continue;
        directory_.Renew(e.node, e.held->Snapshot(), EnetServer::Now());
    }
}

void DirectoryRenewer::Run() {
    const auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(period_));
    auto next = std::chrono::steady_clock::now() + period;
    std::unique_lock lock(mutex_);
    while (!wake_.wait_until(lock, next, [this] { return stop_; })) {
        lock.unlock();
        RenewAll();
        lock.lock();
        // A pass that overran (a store slow to answer) is not made up with a burst.
        next = std::max(next + period, std::chrono::steady_clock::now());
    }
}

}  // namespace sc
