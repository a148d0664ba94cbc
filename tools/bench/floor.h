// The floor that the game's frame cost is held against: plain SDL calls drawing one image and a
// given number of thick lines, circles and texts, with no display tree, scenes or runtime.
#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <string>
#include <vector>

struct FloorCounts {
    int lines = 0, circles = 0, texts = 0;
};

class FloorDraw {
  public:
    FloorDraw(SDL_Renderer* r, const std::string& resourceDir);
    ~FloorDraw();
    void draw(const FloorCounts& n, int outW, int outH);

  private:
    SDL_Renderer* r_;
    SDL_Texture* image_ = nullptr;
    TTF_Font* font_ = nullptr;
    std::vector<SDL_Texture*> texts_;
    std::vector<SDL_Vertex> v_;
    std::vector<int> i_;
};
