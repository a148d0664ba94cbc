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
    // A line drawn as a plain SDL_ttf program would: the font file (under the resource
    // directory) opened at px, the text shaped right to left as Arabic where rtl says so.
    void addWords(const std::string& file, int px, const std::string& text, bool rtl);

  private:
    SDL_Renderer* r_;
    SDL_Texture* image_ = nullptr;
    TTF_Font* font_ = nullptr;
    std::vector<SDL_Texture*> texts_;
    std::vector<SDL_Vertex> v_;
    std::vector<int> i_;
    struct Words {
        TTF_Font* font;
        std::string text;
        SDL_Texture* texture = nullptr;
    };
    std::string dir_;
    std::vector<std::pair<std::string, TTF_Font*>> wordFonts_;  // by file and size
    std::vector<Words> words_;
};
