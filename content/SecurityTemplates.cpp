#include "content/Content.h"

namespace game::content {

void RegisterSecurityTemplates(sc::Runtime&) {}

}  // namespace game::content
