// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The SDL2 backend's presenting: what changed of the picture, on the window's own surface or
// through one streaming texture, and the hold that paces the frames.
#include <algorithm>
#include <iterator>

#include "runtime/sdl_runtime.h"
#include "runtime/sdl_scaling.h"

namespace runtime {

namespace {

SDL_Rect sdl_rect(const PixelRect& r) { return SDL_Rect{r.x, r.y, r.w, r.h}; }

// The hold sleeps to this much before its end and spins the rest: the sleep never ends early,
// but it may end a little late, and the spin keeps the frames even.
constexpr uint64_t SPIN_NS = 100000;

constexpr uint32_t COLOUR_BITS = 0x00FFFFFFu;  // black whatever its alpha

}  // namespace

void SdlRuntime::set_frame_rate(int fps) {
  SoftwareRuntime::set_frame_rate(fps);
  pacer_.set_frame_rate(fps);
}

void SdlRuntime::flip_buffers() {
  if (following_) return;  // shown and paced again from the pass the player takes over
  take_up_audio_device();  // between passes, as soon as it is ready
  if (fullscreen_.window != nullptr) pump_system_messages();
  // A frame whose keys were never read (a script's keys) is held here.
  if (frame_owed_) hold_frame();
  // The picture was shown as soon as it was drawn: only what changed since then goes now.
  if (screen_visible() && !blank_before_first_picture()) {
    present(keys_read_early_ ? PresentWhen::ALWAYS : PresentWhen::CHANGED);
  }
  start_opening_audio();
  if (audio_device_ == 0 && !audio_paused_) advance_silent_audio();
  if (!paced_) return;
  if (keys_read_early_) {
    hold_frame();
  } else {
    frame_owed_ = true;  // held before the next keys are read
  }
}

// The pass drew its picture after its flip; the next pass reads its keys only once that
// picture is on the screen and the frame's time has passed, so that a key pressed during the
// hold shows in the very next picture.
void SdlRuntime::finish_frame() {
  if (!frame_owed_) return;
  if (screen_visible()) present(PresentWhen::CHANGED);
  hold_frame();
  if (fullscreen_.window != nullptr) {
    pump_system_messages();
  } else {
    SDL_PumpEvents();  // the keyboard state as it is now; the events stay for the pass
  }
}

void SdlRuntime::present_again() {
  if (fullscreen_.window != nullptr) pump_system_messages();
  if (screen_visible()) present(PresentWhen::ALWAYS);
}

void SdlRuntime::show_drawn_picture() {
  if (following_ || !screen_visible() || blank_before_first_picture()) return;
  present(PresentWhen::CHANGED);
}

// The first flip comes before the first pass has drawn anything: showing the blank back buffer
// would fill and send the whole screen once more before the first real picture, and on a large
// screen that is most of the wait for it.
bool SdlRuntime::blank_before_first_picture() {
  if (picture_shown_ || first_present_whole_) return false;
  const std::vector<uint32_t>& pixels = back_buffer().pixels;
  const bool blank =
      std::all_of(pixels.begin(), pixels.end(), [](uint32_t p) { return (p & COLOUR_BITS) == 0; });
  picture_shown_ = !blank;
  return blank;
}

bool SdlRuntime::screen_visible() const {
  if (screen_ == nullptr) return false;
  if (screen_ != &fullscreen_) return true;
  // Switched away from the full-screen display: nothing is shown until the player returns.
  return (SDL_GetWindowFlags(screen_->window) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) == 0;
}

// The back buffer as the rules drew it, or a copy of it with the overlay over it: the overlay
// never reaches the back buffer.
const Picture& SdlRuntime::shown_picture() {
  if (overlay().empty()) return back_buffer();
  compose_overlay(back_buffer(), overlay(), overlay_font(), composed_);
  return composed_;
}

void SdlRuntime::present(PresentWhen when) {
  const Picture& drawn = back_buffer();
  if (drawn.width != screen_rect_.w || drawn.height != screen_rect_.h) return;
  take_back_buffer_changes(changes_);
  // The overlay appearing, changing or going changes its parts of the picture without a mark
  // in the back buffer: then all of it is sent.
  if (present_whole_ || overlay() != shown_overlay_) changes_.set_whole();
  const bool stale = use_surface_ ? surface_stale_ : texture_stale_;
  if (when == PresentWhen::CHANGED && !changes_.whole() && changes_.count() == 0 && !stale) return;
  const Picture& buffer = shown_picture();  // the overlay composed only for a picture sent
  shown_overlay_ = overlay();
  if (WINDOW_SURFACE_WANTED && use_surface_ && present_on_surface(buffer)) {
    texture_stale_ = true;  // the texture missed these changes
    return;
  }
  surface_stale_ = true;
  present_with_renderer(buffer);
}

// The picture straight into the window's own pixels, scaled by a whole factor, and only the
// changed parts sent to the display: no drawing by the renderer, no copy of the whole window a
// frame. False when the window has no surface this can use; the renderer shows it then.
bool SdlRuntime::present_on_surface(const Picture& buffer) {
  SDL_Surface* surface = usable_window_surface();
  ScaledTarget target{};
  if (surface == nullptr || !fit_on_surface(*surface, buffer, target)) return false;
  if (surface != surface_ || surface_stale_) {  // new, resized or uncovered: all of it again
    const SDL_Rect picture =
        sdl_rect(copy_to_surface(buffer, PixelRect{0, 0, buffer.width, buffer.height}, target));
    clear_around(*surface, picture);
    SDL_UpdateWindowSurface(screen_->window);
    surface_ = surface;
    surface_stale_ = false;
    return true;
  }
  send_changes_to_surface(buffer, target);
  return true;
}

// Black around the picture, and only there: the picture covers the rest (a whole desktop full
// screen filled first was most of the first present's time).
void SdlRuntime::clear_around(SDL_Surface& surface, const SDL_Rect& picture) {
  const Uint32 black = SDL_MapRGB(surface.format, 0, 0, 0);
  if (first_present_whole_) {
    SDL_FillRect(&surface, nullptr, black);
    return;
  }
  const int right = picture.x + picture.w;
  const int bottom = picture.y + picture.h;
  const SDL_Rect border[] = {
      {0, 0, surface.w, picture.y},                      // above
      {0, bottom, surface.w, surface.h - bottom},        // below
      {0, picture.y, picture.x, picture.h},              // left
      {right, picture.y, surface.w - right, picture.h},  // right
  };
  SDL_FillRects(&surface, border, static_cast<int>(std::size(border)), black);
}

// The window's surface when its pixels are 32-bit XRGB, as the picture's are; otherwise none,
// and the renderer shows the picture from now on.
SDL_Surface* SdlRuntime::usable_window_surface() {
  SDL_Surface* surface = SDL_GetWindowSurface(screen_->window);
  if (surface != nullptr && !SDL_MUSTLOCK(surface) &&
      (surface->format->format == SDL_PIXELFORMAT_RGB888 ||
       surface->format->format == SDL_PIXELFORMAT_ARGB8888)) {
    return surface;
  }
  use_surface_ = false;
  return nullptr;
}

// Where the picture goes on the surface, centred, scaled as the player chose; false when its
// edges would be cut off (the renderer crops it then).
bool SdlRuntime::fit_on_surface(const SDL_Surface& surface, const Picture& buffer,
                                ScaledTarget& target) {
  const PicturePlace place = screen_place(surface.w, surface.h);
  target = ScaledTarget{static_cast<uint32_t*>(surface.pixels), surface.pitch / 4, place.x, place.y,
                        place.factor};
  if (place.factor == 0) sharp_.set_sizes(buffer.width, buffer.height, place.w, place.h);
  return place.x >= 0 && place.y >= 0 && place.x + place.w <= surface.w &&
         place.y + place.h <= surface.h;
}

// A part of the picture onto the surface: whole blocks, or crisp blocks with blended edges.
PixelRect SdlRuntime::copy_to_surface(const Picture& buffer, const PixelRect& part,
                                      const ScaledTarget& target) {
  if (target.factor > 0) return copy_scaled(buffer, part, target);
  return sharp_.copy(buffer, part, target);
}

void SdlRuntime::send_changes_to_surface(const Picture& buffer, const ScaledTarget& target) {
  int count = 0;
  if (changes_.whole()) {
    surface_rects_[count++] =
        sdl_rect(copy_to_surface(buffer, PixelRect{0, 0, buffer.width, buffer.height}, target));
  } else {
    for (; count < changes_.count(); ++count) {
      surface_rects_[count] = sdl_rect(copy_to_surface(buffer, changes_[count], target));
    }
  }
  if (count > 0) SDL_UpdateWindowSurfaceRects(screen_->window, surface_rects_.data(), count);
}

void SdlRuntime::present_with_renderer(const Picture& buffer) {
  upload_changes(buffer);
  const SDL_Rect area = screen_->scaled ? picture_area() : screen_rect_;
  // Black around a scaled picture; a picture that covers the whole drawable needs none.
  if (present_whole_ || !covers_output(area)) SDL_RenderClear(screen_->renderer);
  // The whole texture each time: the drawable may hold a picture a frame or two old.
  SDL_RenderCopy(screen_->renderer, screen_->scaled ? sharp_texture(area) : texture_, nullptr,
                 &area);
  SDL_RenderPresent(screen_->renderer);  // at the retrace when the renderer syncs
}

// Only the parts of the texture whose picture changed since the last present are sent: most of
// a frame is the same empty space as the last one.
void SdlRuntime::upload_changes(const Picture& buffer) {
  if (texture_stale_) changes_.set_whole();
  texture_stale_ = false;
  const int pitch = buffer.width * static_cast<int>(sizeof(uint32_t));
  if (changes_.whole()) {
    SDL_UpdateTexture(texture_, nullptr, buffer.pixels.data(), pitch);
    return;
  }
  for (int i = 0; i < changes_.count(); ++i) {
    const PixelRect& r = changes_[i];
    const SDL_Rect rect = sdl_rect(r);
    SDL_UpdateTexture(texture_, &rect,
                      &buffer.pixels[static_cast<size_t>(r.y) * buffer.width + r.x], pitch);
  }
}

// The window was uncovered, resized or shown again: the display may have lost its pixels.
int SdlRuntime::watch_window_events(void* self, SDL_Event* event) {
  if (event->type != SDL_WINDOWEVENT) return 0;
  switch (event->window.event) {
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      static_cast<SdlRuntime*>(self)->surface_stale_ = true;
      break;
    default:
      break;
  }
  return 0;
}

bool SdlRuntime::covers_output(const SDL_Rect& area) const {
  if (!screen_->scaled) return false;  // a logical size may leave bars that only a clear paints
  int out_w = 0;
  int out_h = 0;
  if (SDL_GetRendererOutputSize(screen_->renderer, &out_w, &out_h) != 0) return false;
  return area.x == 0 && area.y == 0 && area.w == out_w && area.h == out_h;
}

SDL_Rect SdlRuntime::picture_area() const {
  // The drawable in real pixels: a high-DPI display gives more than the window's size.
  int out_w = 0;
  int out_h = 0;
  if (SDL_GetRendererOutputSize(screen_->renderer, &out_w, &out_h) != 0) return screen_rect_;
  const PicturePlace place = screen_place(out_w, out_h);
  return SDL_Rect{place.x, place.y, place.w, place.h};
}

// The screen's picture on an out_w x out_h drawable: the display's whole area placed as the
// player's scaling has it, and the screen's part of it.
PicturePlace SdlRuntime::screen_place(int out_w, int out_h) const {
  const SDL_Point area = screen_->area;
  const PicturePlace whole = place_picture(choices_.scaling, out_w, out_h, area.x, area.y);
  const auto scaled = [](int v, int to, int from) {
    return static_cast<int>(int64_t{v} * to / from);
  };
  return PicturePlace{whole.x + scaled(screen_rect_.x, whole.w, area.x),
                      whole.y + scaled(screen_rect_.y, whole.h, area.y),
                      scaled(screen_rect_.w, whole.w, area.x),
                      scaled(screen_rect_.h, whole.h, area.y), whole.factor};
}

void SdlRuntime::hold_frame() {
  frame_owed_ = false;
  const uint64_t now = monotonic_ns();
  const uint64_t left = pacer_.ticks_left(now);
  if (left > SPIN_NS) sleep_until_ns(now + left - SPIN_NS);
  while (pacer_.ticks_left(monotonic_ns()) > 0) {
  }
  pacer_.end_hold(monotonic_ns());
}

}  // namespace runtime
