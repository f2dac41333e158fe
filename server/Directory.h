#pragma once
// Which room directory the workers of strikecell-server meet in, from net.server.directory:
// "local" (the default: the workers of this process only) or "redis://host:port" (shared
// by every node of the deployment).
#include <memory>
#include <string>

#include "platform/net/RoomDirectory.h"

namespace sc {

class Config;
class Log;

struct DirectoryChoice {
    std::unique_ptr<RoomDirectory> directory;  ///< null: the node must not start
    bool shared = false;                       ///< other processes meet in it too
};

/// Opens the configured directory. A bad value or a store that cannot be reached is one
/// error line on `log` (which must outlive the directory) and a null directory: a node
/// that silently fell back to a directory of its own would split its partitions.
/// `announce`: say which directory it is (once per process is enough).
DirectoryChoice OpenDirectory(const Config& config, Log& log, bool announce = true);

/// A node's name in a shared directory: net.server.nodeName, else this machine's host
/// name, then ":port", so that the nodes of one machine differ by port.
std::string SharedNodeId(const Config& config, int port);

}  // namespace sc
