// libpng's error and warning handlers, for its readers and its writers alike.
// libpng reports an error by calling the handler, which must not return: it
// keeps libpng's message in the PngError given as the error pointer and jumps
// back to the caller's setjmp. Warnings are dropped.
#pragma once

#include <png.h>

#include <cstdio>

namespace pngout {

struct PngError {
  char text[256] = {};
};

inline void OnPngError(png_structp png, png_const_charp message) {
  auto* error = static_cast<PngError*>(png_get_error_ptr(png));
  std::snprintf(error->text, sizeof error->text, "%s", message);
  png_longjmp(png, 1);
}

inline void OnPngWarning(png_structp, png_const_charp) {}

}  // namespace pngout
