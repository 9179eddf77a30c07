// The start-up benchmark's baseline: the least an SDL2 program does to show a first frame
// in the same mode as the game's measured start (dummy video driver, a 750 x 1334 software
// target), linked with SDL2 alone.
#include <SDL.h>

#include <cstdlib>

int main(int, char**) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return 1;
    SDL_Window* w = SDL_CreateWindow("bare", 0, 0, 750, 1334, SDL_WINDOW_HIDDEN);
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormat(0, 750, 1334, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* r = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
    if (!r) return 1;
    SDL_SetRenderDrawColor(r, 24, 166, 178, 255);
    SDL_RenderClear(r);
    SDL_Rect box{200, 500, 350, 300};
    SDL_SetRenderDrawColor(r, 255, 249, 240, 255);
    SDL_RenderFillRect(r, &box);
    SDL_RenderPresent(r);
    SDL_DestroyRenderer(r);
    SDL_FreeSurface(surface);
    if (w) SDL_DestroyWindow(w);
    SDL_Quit();
    return 0;
}
