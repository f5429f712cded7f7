// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The renderer's share of the filled picture: the texture enlarged by a whole factor onto a
// target texture with sharp blocks, then drawn smoothly onto the fractional place, so that the
// blocks stay crisp with a blended pixel at most between them, as on the window's surface.
#include <algorithm>

#include "runtime/sdl_runtime.h"

namespace runtime {

SDL_Texture* SdlRuntime::sharp_texture(const SDL_Rect& area) {
  const SDL_Point size{screen_rect_.w, screen_rect_.h};
  // The page's canvas is the picture's own size: the page scales it with its style.
  if (!WINDOW_SURFACE_WANTED || size.x <= 0 || size.y <= 0 ||
      (area.w % size.x == 0 && area.h % size.y == 0) ||
      !SDL_RenderTargetSupported(screen_->renderer)) {
    return texture_;  // whole blocks, or a renderer that cannot draw into textures
  }
  // The whole factor at or above the scale: the smooth step then only ever shrinks.
  const int factor = std::max((area.w + size.x - 1) / size.x, (area.h + size.y - 1) / size.y);
  if (sharp_texture_ == nullptr || sharp_factor_ != factor) {
    if (sharp_texture_ != nullptr) SDL_DestroyTexture(sharp_texture_);
    sharp_texture_ = SDL_CreateTexture(screen_->renderer, SDL_PIXELFORMAT_ARGB8888,
                                       SDL_TEXTUREACCESS_TARGET, size.x * factor, size.y * factor);
    sharp_factor_ = factor;
    if (sharp_texture_ == nullptr) return texture_;
    SDL_SetTextureScaleMode(sharp_texture_, SDL_ScaleModeLinear);
    SDL_SetTextureBlendMode(sharp_texture_, SDL_BLENDMODE_NONE);  // opaque, as the picture
  }
  if (SDL_SetRenderTarget(screen_->renderer, sharp_texture_) != 0) return texture_;
  SDL_RenderCopy(screen_->renderer, texture_, nullptr, nullptr);
  SDL_SetRenderTarget(screen_->renderer, nullptr);
  return sharp_texture_;
}

void SdlRuntime::drop_sharp_texture() {
  if (sharp_texture_ != nullptr) SDL_DestroyTexture(sharp_texture_);
  sharp_texture_ = nullptr;
  sharp_factor_ = 0;
}

}  // namespace runtime
