/*
 * Connects the interface to the engine: it declares a command line option, registers the UI's
 * enums and component types by name, and adds the UISystem module. DeclareUICommandLine only
 * announces the option; InstallUI reads its value, so the option's spelling has to match in both.
 * The registrations go into the global ComponentRegistry, so InstallUI has to run before anything
 * looks these names up.
 */
#include "engine/ui/ui_install.h"

#include <memory>

#include "engine/assets/component_registry.h"
#include "engine/core/command_line.h"
#include "engine/core/engine.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/gradient_image.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/screen.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_particles.h"
#include "engine/ui/ui_system.h"

namespace engine {

void DeclareUICommandLine() {
    CommandLine::Declare("safe-area-top", "PIXELS",
                         "leave PIXELS at the top out of the safe area (a pretend notch)");
}

void InstallUI(Engine& engine) {
    // Without the option the inset is 0; a value of 80 results in SetSafeAreaInsets(80, 0).
    Screen::SetSafeAreaInsets(CommandLine::GetInt("safe-area-top", 0, 100000).value_or(0), 0);
    auto& r = ComponentRegistry::Global();
    // The strings are written out apart from the C++ enumerators, so an enumerator can be renamed
    // in code without changing the registered name. A value added to one of these enums needs its
    // own entry here to be reachable by name.
    r.Enum<ScreenMatchMode>({{"MatchWidthOrHeight", ScreenMatchMode::MatchWidthOrHeight},
                             {"Expand", ScreenMatchMode::Expand}});
    r.Enum<ImageType>({{"Simple", ImageType::Simple},
                       {"Sliced", ImageType::Sliced},
                       {"Filled", ImageType::Filled}});
    r.Enum<FillMethod>(
        {{"Horizontal", FillMethod::Horizontal}, {"Vertical", FillMethod::Vertical}});
    r.Enum<TextAnchor>({{"UpperLeft", TextAnchor::UpperLeft},
                        {"UpperCenter", TextAnchor::UpperCenter},
                        {"UpperRight", TextAnchor::UpperRight},
                        {"MiddleLeft", TextAnchor::MiddleLeft},
                        {"MiddleCenter", TextAnchor::MiddleCenter},
                        {"MiddleRight", TextAnchor::MiddleRight},
                        {"LowerLeft", TextAnchor::LowerLeft},
                        {"LowerCenter", TextAnchor::LowerCenter},
                        {"LowerRight", TextAnchor::LowerRight}});
    r.Enum<HorizontalWrapMode>(
        {{"Wrap", HorizontalWrapMode::Wrap}, {"Overflow", HorizontalWrapMode::Overflow}});
    r.Enum<VerticalWrapMode>(
        {{"Truncate", VerticalWrapMode::Truncate}, {"Overflow", VerticalWrapMode::Overflow}});
    r.Enum<FontStyle>({{"Normal", FontStyle::Normal}, {"Bold", FontStyle::Bold}});
    r.Enum<InputContentType>({{"Standard", InputContentType::Standard},
                              {"IntegerNumber", InputContentType::IntegerNumber},
                              {"DecimalNumber", InputContentType::DecimalNumber},
                              {"Alphanumeric", InputContentType::Alphanumeric}});
    // Names are tied to types here, so a new UI component needs a line in this block as well as
    // its class.
    r.Add<RectTransform>("RectTransform");
    r.Add<Canvas>("Canvas");
    r.Add<CanvasGroup>("CanvasGroup");
    r.Add<Image>("Image");
    r.Add<UIParticles>("UIParticles");
    r.Add<GradientImage>("GradientImage");
    r.Add<Text>("Text");
    r.Add<Button>("Button");
    r.Add<InputField>("InputField");
    r.Add<EventSystem>("EventSystem");
    // The engine takes ownership of the module. Modules shut down in reverse order and
    // UISystem::OnShutdown destroys textures that need a live renderer, so the render module has
    // to be added before this call. The constructor already makes the system available through
    // UISystem::Get().
    engine.AddModule(std::make_unique<UISystem>());
}

}  // namespace engine
