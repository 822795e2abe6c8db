/*
 * Turns a grey image in memory into PNG bytes through libpng's write calls. EncodeGrey prepares
 * the text entries, row pointers and libpng structs, then Encode makes the calls that can jump
 * back on an error. Output gathers in the result's string through Append, while an error's message
 * waits in the Sink until EncodeGrey copies it out.
 */
#include "tools/pngout/pngout.h"

#include <png.h>

#include <csetjmp>

#include "tools/pngout/pngerror.h"

namespace pngout {
namespace {

// libpng reports errors with longjmp: everything that lives across the jump
// is plain data, owned by the caller.
struct Sink {
  std::string* out = nullptr;
  PngError error;
};

void Append(png_structp png, png_bytep data, png_size_t count) {
  static_cast<Sink*>(png_get_io_ptr(png))->out->append(reinterpret_cast<const char*>(data), count);
}

void NoFlush(png_structp) {}

bool Encode(Sink& sink, png_structp png, png_infop info, const GreyImage& image, png_textp texts, int textCount,
            png_bytepp rows) {
  // OnPngError's jump lands here and skips destructors, so create no object that needs one in this
  // function.
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_write_fn(png, &sink, Append, NoFlush);
  png_set_IHDR(png, info, image.width, image.height, image.bitDepth, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (textCount > 0) png_set_text(png, info, texts, textCount);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, info);
  return true;
}

}  // namespace

Encoded EncodeGrey(const GreyImage& image, const Texts& texts) {
  Encoded result;
  if (image.bitDepth != 1 && image.bitDepth != 8) {
    result.error = "only grey images of 1 or 8 bits a pixel are written";
    return result;
  }
  std::vector<png_text> chunks;
  for (const auto& [key, value] : texts) {
    png_text t{};
    t.compression = PNG_TEXT_COMPRESSION_NONE;
    // Borrowed from texts, which must stay unchanged until Encode is done.
    t.key = const_cast<png_charp>(key.c_str());
    t.text = const_cast<png_charp>(value.c_str());
    t.text_length = value.size();
    chunks.push_back(t);
  }
  std::vector<png_bytep> rows(image.height);
  for (uint32_t y = 0; y < image.height; ++y) {
    // With width 3, 8 bits and stride 4, row 2 starts at byte 8 and each row's fourth byte is left
    // out.
    rows[y] = const_cast<png_bytep>(image.pixels + static_cast<std::size_t>(y) * image.stride);
  }
  Sink sink;
  sink.out = &result.bytes;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink.error, OnPngError, OnPngWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    // Info is null on both paths here, so only png may need freeing.
    png_destroy_write_struct(&png, nullptr);
    result.error = "cannot start writing PNG";
    return result;
  }
  bool ok = false;
  try {
    ok = Encode(sink, png, info, image, chunks.data(), static_cast<int>(chunks.size()), rows.data());
  } catch (...) {  // the output's memory ran out inside libpng's callback
    png_destroy_write_struct(&png, &info);
    throw;
  }
  png_destroy_write_struct(&png, &info);
  result.ok = ok;
  if (!ok) {
    // Append may already have stored the signature and some chunks before the error.
    result.bytes.clear();
    result.error = sink.error.text;
  }
  return result;
}

}  // namespace pngout
