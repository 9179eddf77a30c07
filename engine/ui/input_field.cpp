/*
 * Holds the typed text of an entry field and its focus. SetText and AppendText pass input through
 * Filter; they and Backspace then push the result to the widgets with Refresh before running
 * onValueChanged. Activating starts text input and registers the field with the UI system;
 * deactivating undoes both and runs onEndEdit.
 */
#include "engine/ui/input_field.h"

#include "engine/core/game_object.h"
#include "engine/input/input.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/utf8.h"

namespace engine {

void InputField::Describe(Fields<InputField>& f) {
    f("textComponent", &InputField::textComponent)("placeholder", &InputField::placeholder)(
        "interactable", &InputField::interactable)("contentType", &InputField::contentType)(
        "characterLimit", &InputField::characterLimit)("onEndEdit", &InputField::onEndEdit)(
        "onValueChanged", &InputField::onValueChanged)
        .Property("text", &InputField::textCopy, &InputField::SetText);
}

std::string InputField::Filter(const std::string& s) const {
    std::string out;
    // Counting starts from the text already held: with a limit of 5 and 3 code points present,
    // typing "abcd" adds "ab".
    size_t count = utf8::Length(m_text);
    size_t i = 0;
    bool first = m_text.empty();
    while (i < s.size()) {
        size_t start = i;
        char32_t c = utf8::Next(s, i);
        // Dropped characters do not use up the limit.
        if (c < 0x20 || c == 0x7F || c == 0xFFFD) continue;
        bool ok = true;
        switch (contentType) {
            case InputContentType::Standard:
                break;
            case InputContentType::IntegerNumber:
                // A minus is accepted only as the very first character of the whole text.
                ok = (c >= '0' && c <= '9') || (c == '-' && first && out.empty());
                break;
            case InputContentType::DecimalNumber:
                ok = (c >= '0' && c <= '9') || c == '.' || (c == '-' && first && out.empty());
                break;
            case InputContentType::Alphanumeric:
                ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
                break;
        }
        if (!ok) continue;
        if (characterLimit > 0 && count >= size_t(characterLimit)) break;
        out += s.substr(start, i - start);
        ++count;
    }
    return out;
}

void InputField::SetText(std::string t) {
    std::string old = std::move(m_text);
    // Emptied before Filter runs, which would otherwise count the old text against the limit and
    // refuse a leading minus.
    m_text.clear();
    m_text = Filter(t);
    Refresh();
    if (m_text != old) onValueChanged.Invoke(this);
}

void InputField::AppendText(const std::string& typed) {
    std::string add = Filter(typed);
    if (add.empty()) return;
    m_text += add;
    Refresh();
    onValueChanged.Invoke(this);
}

void InputField::Backspace() {
    if (m_text.empty()) return;
    size_t n = utf8::Length(m_text);
    m_text = utf8::Prefix(m_text, n - 1);
    Refresh();
    onValueChanged.Invoke(this);
}

void InputField::ActivateInputField() {
    if (!interactable || !isActiveAndEnabled() || m_focused) return;
    m_focused = true;
    if (UISystem* ui = UISystem::Get()) ui->Focus(this);
    Input::StartTextInput();
}

void InputField::DeactivateInputField() {
    if (!m_focused) return;
    // Cleared first, so a nested call, such as one from an onEndEdit handler, returns at once and
    // the edit ends once.
    m_focused = false;
    if (UISystem* ui = UISystem::Get(); ui && ui->focusedField() == this) ui->Focus(nullptr);
    Input::StopTextInput();
    onEndEdit.Invoke(this);
}

void InputField::OnDisable() {
    DeactivateInputField();
}

void InputField::LateUpdate() {
    // Activating and deactivating do not call Refresh themselves; the placeholder follows the
    // focus here.
    Refresh();
}

void InputField::Refresh() {
    if (Text* t = textComponent.Get()) t->text = m_text;
    if (Graphic* p = placeholder.Get())
        if (p->gameObject()) p->gameObject()->SetActive(m_text.empty() && !m_focused);
}

}  // namespace engine
