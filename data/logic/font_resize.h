#pragma once

#include "data/logic/support_language.h"
#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/ui/text.h"

namespace engine {
template <class C>
class Fields;
}

namespace Velmora {

/// Remembers a text widget's sizing at creation and restores or scales it for a face:
/// the layout face keeps its sizing, other faces get 0.7 of the largest best-fit size
/// and 1.4 times the line spacing. Nothing subscribes it to language changes.
class FontResize : public engine::Component {
public:
    void Awake() override;

    /// Restores the sizing for "NotoSansCJKkr-Regular", else scales it.
    void SetTextSize(SupportLanguage language);
    /// Restores the sizing for "godoMaum", else scales it.
    void LanguageChanged(SupportLanguage language);

    int fontSize = 0;
    int fontMaxSize = 0;
    float fontSpaciing = 0;
    engine::Ref<engine::Text> text;

private:
    void Apply(const char* keptFont);
};

}  // namespace Velmora
