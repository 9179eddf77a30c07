#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/object.h"
#include "ui/ui_interface.h"

namespace engine {
class GameObject;
class Image;
class Sprite;
template <class C>
class Fields;
}  // namespace engine

namespace Velmora {

/// The index of the title picture for language number `language` (1 Korean … 5 traditional
/// Chinese) among `count` pictures: language − 1, or the English one (1) when missing.
int TitleSpriteIndex(int language, size_t count);

/// The stage-clear popup: congratulates and leads to the next stage (Next and back key).
class UIClear : public UIInterface {
public:
    /// One title picture per language: Korean, English, Japanese, simplified, traditional.
    std::vector<std::shared_ptr<engine::Sprite>> titleSprites;
    engine::Ref<engine::Image> TitleImage;
    /// The filled look of each star, shown one by one with a sound each when it opens.
    std::vector<engine::Ref<engine::GameObject>> starFills;
    /// The popup's panel with its stars and button; hidden while the last stage's message
    /// box stands over the popup, whose stars would stick out above the smaller box.
    engine::Ref<engine::GameObject> popupBox;
    /// Seconds before the first star, and between two stars.
    static constexpr float kFirstStarDelay = 0.35f;
    static constexpr float kStarInterval = 0.28f;
    /// The "watch again" button, shown when the clear just made can be played back.
    engine::Ref<engine::GameObject> WatchBt;

    /// Set at start-up by the replay layer: whether the clear on screen can be watched
    /// again, and the playback itself (true when it started).
    static inline std::function<bool()> canWatchAgain;
    static inline std::function<bool()> watchAgain;

    static void Describe(engine::Fields<UIClear>& f);

    void Open() override;
    /// The Next button.
    void Close() override { OnClickNextBt(); }
    void OnClickNextBt();
    /// Plays the attempt that just cleared the stage again; the popup comes back after it.
    void OnClickWatchBt();
    /// The plain panel close, without going to the next stage.
    void BaseClose() { UIInterface::Close(); }

    /// Stars filled so far in this opening.
    int filledStars() const { return m_filled; }

private:
    engine::Routine NextRoutine();
    engine::Routine StarsRoutine();
    void FillStar(int index, bool withSound);
    int m_filled = 0;
};

}  // namespace Velmora
