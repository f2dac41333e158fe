#include "content/Content.h"

namespace game::content {

void RegisterDeviceTemplates(sc::Runtime&) {}

}  // namespace game::content
