#pragma once
#include <memory>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "ui/ui_interface.h"

namespace engine {
class Image;
class Sprite;
template <class C>
class Fields;
}  // namespace engine

namespace Velmora {

/// The failure popup: retry, or retry with the hint lines after a rewarded video.
class UIFail : public UIInterface {
public:
    /// The hint button, shown exactly when the HUD's hint button is.
    engine::Ref<engine::GameObject> Hint;
    std::vector<std::shared_ptr<engine::Sprite>> titleSprites;
    engine::Ref<engine::Image> TitleImage;

    static void Describe(engine::Fields<UIFail>& f);

    void Open() override;
    /// The Retry button.
    void Close() override { OnClickRetryBt(); }
    void OnClickRetryBt();
    void OnClickHintBt();
};

}  // namespace Velmora
