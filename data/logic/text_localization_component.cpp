#include "data/logic/text_localization_component.h"

#include "data/logic/data_manager.h"
#include "engine/assets/component_registry.h"
#include "engine/core/game_object.h"

namespace Velmora {

// The face whose sizing the texts were laid out for; other faces keep what they set.
constexpr const char* kLayoutFont = "NotoSansCJKkr-Regular";

void TextLocalizationComponent::Describe(engine::Fields<TextLocalizationComponent>& f) {
    f("m_message", &TextLocalizationComponent::m_message)("m_keys",
                                                          &TextLocalizationComponent::m_keys);
}

void TextLocalizationComponent::Awake() {
    engine::Text* text = gameObject()->GetComponent<engine::Text>();
    if (!text) text = gameObject()->AddComponent<engine::Text>();
    m_text = text;
    fontSize = text->fontSize;
    fontMaxSize = text->resizeTextMaxSize;
    fontSpaciing = text->lineSpacing;
}

void TextLocalizationComponent::OnEnable() {
    Refresh();
    if (!m_token)
        m_token = StringBagStorage::LanguageChanged.Subscribe(
            [this](SupportLanguage language) { LanguageChanged(language); });
}

void TextLocalizationComponent::OnDisable() {
    Unsubscribe();
    // The engine stops the component's routines when it is disabled.
    m_routine = 0;
    m_waitingForStore = false;
}

void TextLocalizationComponent::OnDestroy() {
    Unsubscribe();
}

void TextLocalizationComponent::Unsubscribe() {
    if (m_token) StringBagStorage::LanguageChanged.Unsubscribe(m_token);
    m_token = 0;
}

void TextLocalizationComponent::LanguageChanged(SupportLanguage) {
    Refresh();
}

void TextLocalizationComponent::Refresh() {
    if (!isActiveAndEnabled()) return;
    // A routine already waiting for the store reads the current language when it resumes.
    // Restarting it (the store raises the language event while it is being built) would
    // push the first fill a frame later, and the first frame would show no text.
    if (m_routine && m_waitingForStore) return;
    if (m_routine) StopRoutine(m_routine);
    m_routine = 0;
    m_routine = StartRoutine(UpdateText());
}

engine::Routine TextLocalizationComponent::UpdateText() {
    // The store may exist but still be loading: a language change raised while the string
    // bag is being built reaches here before the store can answer.
    while (!DataManager::Instance() || !DataManager::Instance()->IsReady()) {
        m_waitingForStore = true;
        co_await engine::NextFrame();
    }
    m_waitingForStore = false;
    StringBagStorage* bag = DataManager::Instance()->StringBagStorage();
    std::vector<std::string> texts;
    texts.reserve(m_keys.size());
    for (const std::string& key : m_keys) texts.push_back(bag->GetString(key));
    engine::Text* text = m_text.Get();
    if (!text) co_return;
    text->text = FormatComposite(m_message, texts);
    if (text->fontName() == kLayoutFont) {
        text->resizeTextMaxSize = fontMaxSize;
        text->lineSpacing = fontSpaciing;
    }
}

}  // namespace Velmora
