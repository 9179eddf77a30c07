#pragma once
#include <string>

#include "engine/core/object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/ui_event.h"

namespace engine {

class Text;

enum class InputContentType { Standard, IntegerNumber, DecimalNumber, Alphanumeric };

/// A one-line text entry. Tapping it focuses it and starts SDL text input (the on-screen
/// keyboard on phones); typed text goes to `text` and the textComponent shows it, or the
/// placeholder while empty. Enter, a tap elsewhere or DeactivateInputField ends the edit and
/// runs onEndEdit.
class InputField : public Component {
public:
    static void Describe(Fields<InputField>& f);

    /// The shown text widget (a child usually).
    Ref<Text> textComponent;
    /// Shown while the text is empty.
    Ref<Graphic> placeholder;
    bool interactable = true;
    InputContentType contentType = InputContentType::Standard;
    /// 0 = no limit; counts code points.
    int characterLimit = 0;
    /// Runs when an edit ends; handlers read `text()`.
    UIEvent onEndEdit;
    /// Runs after each change of the text.
    UIEvent onValueChanged;

    const std::string& text() const { return m_text; }
    std::string textCopy() const { return m_text; }
    /// Replaces the text (cut to the limit and content type) without ending an edit.
    void SetText(std::string t);
    bool isFocused() const { return m_focused; }

    void ActivateInputField();
    void DeactivateInputField();
    /// Typed UTF-8 text (SDL_TEXTINPUT while focused).
    void AppendText(const std::string& typed);
    /// One code point removed from the end.
    void Backspace();

    // Hooks.
    void OnDisable() override;
    void LateUpdate() override;

private:
    std::string Filter(const std::string& s) const;
    void Refresh();
    std::string m_text;
    bool m_focused = false;
};

}  // namespace engine
