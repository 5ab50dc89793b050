// Frames drawn around text: buttons, input fields, boxed notices. The page
// layout analysis takes a frame together with the text inside it for a
// picture and drops the text, so the frames are wiped from the grey copy it
// analyses (what counts as a frame: ink_pieces.h).
#pragma once

#include <cstdint>

namespace kova::layout {

// Paints every frame of the 8-bit grey picture (0 black) with the picture's
// ground, its commonest shade; ink is clearly darker than a light ground or
// lighter than a dark one. Returns how many frames were wiped.
int EraseTextFrames(uint8_t* pixels, int width, int height, int stride);

}  // namespace kova::layout
