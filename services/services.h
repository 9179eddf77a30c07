#pragma once

namespace services {
/// Version of the local stand-ins for the outside services.
const char* StandInVersion();
}  // namespace services
