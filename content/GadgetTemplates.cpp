#include "content/Content.h"

namespace game::content {

void RegisterGadgetTemplates(sc::Runtime&) {}

}  // namespace game::content
