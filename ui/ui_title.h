#pragma once
#include <memory>
#include <vector>

namespace engine {
class Image;
class Sprite;
}  // namespace engine

namespace Velmora {

/// The current language's number (1 Korean … 5 traditional Chinese).
int CurrentLanguageNumber();
/// Shows the picture of the current language from `list` in `image` (see TitleSpriteIndex).
void ShowTitleSprite(engine::Image* image,
                     const std::vector<std::shared_ptr<engine::Sprite>>& list);

}  // namespace Velmora
