/*
 * Builds in code the small object tree that the busy indicator and the message box need, and
 * returns its UIManager with those references filled.
 */
#pragma once
#include "engine/core/game_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "ui/ui_common_popup.h"
#include "ui/ui_manager.h"

namespace testing_fixture {

/// A UI root with only the busy indicator and the message box, for flows that need no
/// scene (the rewarded-video requests).
inline Velmora::UIManager* MakeMinimalUI() {
    using engine::GameObject;
    GameObject* root = GameObject::Create("UIManager");
    root->AddComponent<engine::Canvas>();
    GameObject* indicator = GameObject::Create("Indicator", root);
    GameObject* icon = GameObject::Create("Icon", indicator);
    // The indicator and the box both start inactive, so a test sees them only once the flow under
    // test shows them.
    indicator->SetActive(false);
    GameObject* box = GameObject::Create("PopupCommon", root);
    auto* popup = box->AddComponent<Velmora::UICommonPopup>();
    GameObject* panel = GameObject::Create("Box", box);
    popup->popupTrans = panel->AddComponent<engine::RectTransform>();
    popup->textTitle = GameObject::Create("Title", panel)->AddComponent<engine::Text>();
    popup->textDesc = GameObject::Create("Desc", panel)->AddComponent<engine::Text>();
    popup->oneBt = GameObject::Create("OneBt", panel);
    popup->twoBt = GameObject::Create("TwoBt", panel);
    box->SetActive(false);
    // UIManager is added last, and its three references are set only after AddComponent returns,
    // so nothing that runs inside AddComponent can count on them.
    auto* ui = root->AddComponent<Velmora::UIManager>();
    ui->Indicator = indicator;
    ui->IndicatorIcon = icon;
    ui->commonPopup = popup;
    return ui;
}

}  // namespace testing_fixture
