#pragma once
// What the page keeps of the store when it is hidden or closed: the browser may end a page
// before an IndexedDB write of the store's file has finished, so the page also leaves the
// store's values (Prefs::DumpJson) in synchronous storage, and the next load puts them back
// when they are newer than the file it read.
#include <string>

namespace sc {
class Log;
class Prefs;
}  // namespace sc

namespace strikecell {

/// Makes `prefs` hold exactly the values of `dump` (Prefs::DumpJson's text): sets each of
/// its keys and deletes the keys it lacks. False, with one log line, when `dump` is not
/// such a text or any of its entries is not a value of its type: nothing changes then.
bool ApplyStoreDump(sc::Prefs& prefs, const std::string& dump, sc::Log& log);

}  // namespace strikecell
