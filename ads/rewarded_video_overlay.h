#pragma once
#include "engine/core/component.h"
#include "engine/core/object.h"
#include "services/ads.h"

namespace engine {
class Text;
class GameObject;
template <class C>
class Fields;
}  // namespace engine

namespace Velmora {

/// The local mediation stand-in's full-screen "video": a dark cover that swallows touches,
/// a countdown and a close button. Lives on a persistent object made from the template
/// "Prefab/UI/AdVideo"; hidden between videos.
class RewardedVideoOverlay : public engine::Component, public services::RewardedVideoPresenter {
public:
    static constexpr const char* kTemplate = "Prefab/UI/AdVideo";

    engine::Ref<engine::Text> countdownText;
    /// The part shown while a video plays (the root stays active to keep the presenter).
    engine::Ref<engine::GameObject> screen;

    static void Describe(engine::Fields<RewardedVideoOverlay>& f);

    /// Makes the overlay (once) and hands it to the local stand-in, when that is in use.
    static void Install();

    void ShowVideo(double seconds) override;
    void UpdateVideo(double secondsLeft) override;
    void HideVideo() override;
    void OnDestroy() override;

    /// The close button.
    void OnClickClose();
};

}  // namespace Velmora
