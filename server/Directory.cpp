/*
 * Turns the directory setting into an open room directory, held in this process or in Redis, and
 * builds the id a node goes by there. A failure is logged and leaves the directory null; shared is
 * set only after the store has answered.
 */
#include "server/Directory.h"

#include <unistd.h>

#include "platform/core/Config.h"
#include "platform/core/Log.h"
#include "server/RedisRoomDirectory.h"

namespace sc {

DirectoryChoice OpenDirectory(const Config& config, Log& log, bool announce) {
    DirectoryChoice out;
    const std::string where = config.GetString("net.server.directory", "local");
    if (where == "local") {
        out.directory = std::make_unique<LocalRoomDirectory>();
        return out;
    }
    RedisEndpoint endpoint;
    if (!RedisEndpoint::Parse(where, endpoint)) {
        log.Error("net.server.directory: '" + where + "' is neither \"local\" nor redis://host:port; not starting");
        return out;
    }
    std::string error;
    out.directory = RedisRoomDirectory::Connect(endpoint, {}, log, &error);
    if (!out.directory) {
        log.Error(error + "; not starting");
        return out;
    }
    out.shared = true;
    if (announce) log.Info("room directory: " + endpoint.ToString());
    return out;
}

std::string SharedNodeId(const Config& config, int port) {
    std::string name = config.GetString("net.server.nodeName");
    if (name.empty()) {
        // The buffer is zeroed and its last byte held back, so a host name that fills it is still
        // terminated.
        char host[256] = {};
        name = gethostname(host, sizeof host - 1) == 0 && host[0] ? host : "node";
    }
    return name + ":" + std::to_string(port);
}

}  // namespace sc
