#include "engine/core/command_line.h"
#include "engine/core/engine.h"
#include "engine/platform/device.h"

namespace engine {

void DeclareDeviceCommandLine() {
    CommandLine::Declare("lang", "TAG",
                         "system language to report instead of the locale's (en, ko, ja, "
                         "zh-CN, zh-TW, fr, …)");
}

void InstallDevice(Engine&) {
    // A bad --lang is an error at start, not a silent English.
    Device::Configure();
}

}  // namespace engine
