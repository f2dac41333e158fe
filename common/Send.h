#pragma once
// Sending a catalogued remote call: the arguments are checked against the catalogue entry
// at compile time, and the entry's addressing mode is the one used.
#include <utility>

#include "common/Messages.h"
#include "platform/net/NetView.h"

namespace game {

template <const Message& M, class... A>
void Send(sc::NetView& view, A&&... args) {
    static_assert(detail::Matches<A...>(M, std::index_sequence_for<A...>{}),
                  "arguments differ from the message catalogue");
    view.SendRpc(M.name, M.mode, sc::Args{sc::Value(std::forward<A>(args))...});
}

}  // namespace game
