#pragma once
// Renews the nodes of one process in their room directory from a thread of its own, which
// owns its own connection to the store: a worker's frame never waits on a renewal, and a
// slow store delays no packet. Each renewal names the rooms the node holds, so a store that
// restarted empty offers them again at the next renewal.
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/net/RoomDirectory.h"

namespace sc {

class DirectoryRenewer {
public:
    /// Renews through `directory` (which must outlive the renewer) every `period` seconds;
    /// with the directory's node lifetime of 3 s, a period of 1 s leaves two renewals of slack.
    explicit DirectoryRenewer(RoomDirectory& directory, double period = 1.0);
    ~DirectoryRenewer();
    DirectoryRenewer(const DirectoryRenewer&) = delete;
    DirectoryRenewer& operator=(const DirectoryRenewer&) = delete;

    /// A node to renew from what its server keeps in `held` (which must outlive the renewer
    /// or be retired first). Before Start.
    void Add(const RoomNode& node, HeldRooms& held);
    void Start();
    /// Ends the thread after the renewal under way; idempotent.
    void Stop();
    /// One renewal of every node that is not retired, on the caller's thread.
    void RenewAll();

private:
    struct Entry {
        RoomNode node;
        HeldRooms* held;
    };
    void Run();

    RoomDirectory& directory_;
    double period_;
    std::vector<Entry> entries_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::thread thread_;
};

}  // namespace sc
