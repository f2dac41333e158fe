#pragma once
// The client end of the ENet transport. ENet stays inside the .cpp.
#include <memory>

#include "platform/net/Transport.h"

namespace sc {

class Log;

/// A transport over ENet (UDP): checksums on, channel 0 reliable for calls, channel 1
/// unreliable sequenced for state sync; every event drained on each Poll.
std::unique_ptr<ClientTransport> CreateEnetTransport(Log& log);

}  // namespace sc
