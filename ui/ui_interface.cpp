#include "ui/ui_interface.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "ui/ui_manager.h"

namespace Velmora {

void UIInterface::Open() {
    if (Active()) return;
    if (UIManager* ui = UIManager::Instance()) ui->uiHistoryList.push_back(this);
    gameObject()->SetActive(true);
}

void UIInterface::Close() {
    if (!Active()) return;
    if (UIManager* ui = UIManager::Instance()) {
        auto& list = ui->uiHistoryList;
        auto it = std::find_if(list.begin(), list.end(), [this](const engine::Ref<UIInterface>& r) {
            return r.Get() == this;
        });
        if (it != list.end()) list.erase(it);
    }
    gameObject()->SetActive(false);
}

bool UIInterface::Active() const {
    return gameObject() && gameObject()->activeSelf();
}

}  // namespace Velmora
