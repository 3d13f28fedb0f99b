/*
 * Builds a zero-filled RGBA buffer; a non-positive side makes both sides 0.
 */
#include "EngineCore/mesh/bitmap_image.h"

bitmap_image::bitmap_image(int32_t widthIn, int32_t heightIn)
    : width(widthIn > 0 && heightIn > 0 ? widthIn : 0), height(widthIn > 0 && heightIn > 0 ? heightIn : 0),
      pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4)
{
}
