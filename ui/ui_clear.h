#pragma once
#include <memory>
#include <vector>

#include "engine/core/object.h"
#include "ui/ui_interface.h"

namespace engine {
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

    static void Describe(engine::Fields<UIClear>& f);

    void Open() override;
    /// The Next button.
    void Close() override { OnClickNextBt(); }
    void OnClickNextBt();
    /// The plain panel close, without going to the next stage.
    void BaseClose() { UIInterface::Close(); }

private:
    engine::Routine NextRoutine();
};

}  // namespace Velmora
