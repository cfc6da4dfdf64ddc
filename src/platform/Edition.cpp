// The desktop program (the page's edition answers in platform/web).
#include "platform/Edition.h"

namespace platform {

bool inBrowser() { return false; }

}  // namespace platform
