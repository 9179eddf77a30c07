#pragma once
#include <string>
#include <vector>

#include "data/logic/string_bag_storage.h"
#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/ui/text.h"

namespace engine {
template <class C>
class Fields;
}

namespace Velmora {

/// Fills the text widget on its object from string-bag keys: the texts of `m_keys` go
/// into {0}, {1}, … of `m_message`, and again whenever the language changes. Enabled
/// before the logic data store exists, it waits and fills the text in the first frame
/// after the store has been created. The object gets a text widget if it has none.
class TextLocalizationComponent : public engine::Component {
public:
    static void Describe(engine::Fields<TextLocalizationComponent>& f);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    /// The listener of StringBagStorage::LanguageChanged: fills the text again.
    void LanguageChanged(SupportLanguage language);
    /// Fills the text again now (after changing m_keys or m_message in code).
    void Refresh();

    engine::Ref<engine::Text> m_text;
    /// The widget's font size, largest best-fit size and line spacing at creation.
    int fontSize = 0;
    int fontMaxSize = 0;
    float fontSpaciing = 0;
    /// Composite format of the shown text.
    std::string m_message = "{0}";
    /// String-bag keys whose texts fill {0}, {1}, … of m_message.
    std::vector<std::string> m_keys;

private:
    engine::Routine UpdateText();
    void Unsubscribe();
    engine::RoutineId m_routine = 0;
    bool m_waitingForStore = false;
    LanguageChangedEvent::Token m_token = 0;
};

}  // namespace Velmora
