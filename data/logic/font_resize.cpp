/*
 * Captures a text widget's sizing in Awake, then derives its best-fit maximum and line spacing
 * from that capture according to the font in use.
 */
#include "data/logic/font_resize.h"

#include "engine/core/game_object.h"

namespace Velmora {

void FontResize::Awake() {
    engine::Text* t = gameObject()->GetComponent<engine::Text>();
    text = t;
    if (!t) return;
    fontSize = t->fontSize;
    fontMaxSize = t->resizeTextMaxSize;
    fontSpaciing = t->lineSpacing;
}

void FontResize::SetTextSize(SupportLanguage) {
    Apply("NotoSansCJKkr-Regular");
}

void FontResize::LanguageChanged(SupportLanguage) {
    Apply("godoMaum");
}

// Computes from the captured values, so repeated calls do not compound. A maximum of 45 becomes
// 31, because the cast truncates 31.5.
void FontResize::Apply(const char* keptFont) {
    engine::Text* t = text.Get();
    if (!t) return;
    if (t->fontName() == keptFont) {
        t->resizeTextMaxSize = fontMaxSize;
        t->lineSpacing = fontSpaciing;
    } else {
        t->resizeTextMaxSize = static_cast<int>(static_cast<float>(fontMaxSize) * 0.7f);
        t->lineSpacing = fontSpaciing * 1.4f;
    }
}

}  // namespace Velmora
