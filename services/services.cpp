#include "services/services.h"

namespace services {
const char* StandInVersion() {
    return "local-1";
}
}  // namespace services
