/*
 * Renders a Picture, which is a set of segments plus caption lines, as PDF, PNG or JPEG bytes
 * using cairo, then writes the file in one piece. Draw does the same work on every surface: it
 * paints a white background, fits the segments into the area above the caption and draws the
 * caption lines in a built-in font. A PDF stream is collected in a string. A raster picture is
 * drawn on an RGB24 image surface, then converted to RGB bytes, row by row for libpng or all at
 * once for the stb JPEG writer. WritePicture checks the format and size before drawing anything,
 * and WriteImage also refuses PDF.
 */
#include "Output/FolvaneCADImage.h"

#include <cairo-pdf.h>
#include <cairo.h>
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb_easy_font.h>
#pragma GCC diagnostic pop
#include <png.h>
#include <stb_image_write.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include "Base/FolvaneCADText.h"

namespace FolvaneCAD {

PictureFormat PictureFormatOf(const QK_TString& path) {
  // The extension is compared in lower case, so ".PNG" and ".png" both give kPng; any other
  // extension is unsupported.
  QK_TString extension = LowerExtension(path);
  if (extension == ".pdf") return PictureFormat::kPdf;
  if (extension == ".png") return PictureFormat::kPng;
  if (extension == ".jpg" || extension == ".jpeg") return PictureFormat::kJpeg;
  return PictureFormat::kUnsupported;
}

namespace {

using Surface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;
using Context = std::unique_ptr<cairo_t, decltype(&cairo_destroy)>;

// A margin of 5% of the area's width and height on each side.
constexpr double kMargin = 0.05;
constexpr double kCaptionLineSpacing = 1.4;
// JPEG quality is clamped to the range 10 to 100.
constexpr int kLowestJpegQuality = 10;
// The built-in font: capitals 7 units high, at most this many segments a
// character.
constexpr double kFontUnitsPerSize = 10;
constexpr std::size_t kFontQuadsPerCharacter = 16;
constexpr char kTitleSeparator[] = " - ";

// Maps drawing coordinates into an area of the picture: uniform scale,
// centred, a margin on every side, y turned downwards.
class Fit {
 public:
  Fit(const std::vector<Segment>& segments, double width, double height) : height_(height) {
    // front() needs at least one segment; DrawSegments returns early when there are none.
    double minX = segments.front().x1, maxX = minX, minY = segments.front().y1, maxY = minY;
    for (const Segment& s : segments) {
      minX = std::min({minX, s.x1, s.x2});
      maxX = std::max({maxX, s.x1, s.x2});
      minY = std::min({minY, s.y1, s.y2});
      maxY = std::max({maxY, s.y1, s.y2});
    }
    // The spans have a floor of 1e-9, so a single point, or lines along one axis, do not cause a
    // division by zero.
    double spanX = std::max(maxX - minX, 1e-9);
    double spanY = std::max(maxY - minY, 1e-9);
    // The smaller ratio wins, so both spans fit. For an area 1000 by 500 and spans 400 by 100, the
    // ratios are 900 / 400 = 2.25 and 450 / 100 = 4.5, so the scale is 2.25 and the x offset is 50
    // - minX * 2.25.
    scale_ = std::min(width * (1 - 2 * kMargin) / spanX, height * (1 - 2 * kMargin) / spanY);
    offsetX_ = (width - spanX * scale_) / 2 - minX * scale_;
    offsetY_ = (height - spanY * scale_) / 2 - minY * scale_;
  }

  double X(double x) const { return x * scale_ + offsetX_; }
  // The y axis is flipped because cairo's y grows downward.
  double Y(double y) const { return height_ - (y * scale_ + offsetY_); }

 private:
  double height_;
  double scale_ = 1, offsetX_ = 0, offsetY_ = 0;
};

// For example, a height of 400 gives size 10; below 280 the size stays 7, and above 640 it stays
// 16.
double CaptionFontSize(double height) { return std::clamp(height / 40, 7.0, 16.0); }

double CaptionHeight(const Picture& picture, double height) {
  if (picture.caption.empty()) return 0;
  // Two caption lines at size 10 take (2 * 1.4 + 0.6) * 10 = 34 units.
  return (static_cast<double>(picture.caption.size()) * kCaptionLineSpacing + 0.6) * CaptionFontSize(height);
}

void DrawSegments(cairo_t* cr, const std::vector<Segment>& segments, double width, double height) {
  // Nothing is drawn when there are no segments or the caption uses up the whole height.
  if (segments.empty() || height <= 0) return;
  Fit fit(segments, width, height);
  // The line width is 1/400 of the smaller side, and never less than 1.
  cairo_set_line_width(cr, std::max(1.0, std::min(width, height) / 400));
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  for (const Segment& s : segments) {
    cairo_set_source_rgb(cr, s.colour.red / 255.0, s.colour.green / 255.0, s.colour.blue / 255.0);
    cairo_move_to(cr, fit.X(s.x1), fit.Y(s.y1));
    cairo_line_to(cr, fit.X(s.x2), fit.Y(s.y2));
    cairo_stroke(cr);
  }
}

// Text is drawn as the filled segments of a small built-in font
// (stb_easy_font), so that a picture needs no installed fonts; it knows the
// printable ASCII characters, others show as "?".
void DrawText(cairo_t* cr, const QK_TString& text, double x, double top, double size) {
  std::string printable = text.str();
  for (char& c : printable) {
    // With a signed char, bytes of 128 and above are negative, so the first test catches them as
    // well.
    if (c < 32 || c > 126) c = '?';
  }
  // Four vertices of four floats (x, y, z, colour) per segment.
  std::vector<float> vertices(printable.size() * kFontQuadsPerCharacter * 16 + 16);
  // stb_easy_font_print returns the number of quads it wrote, and each quad is an axis-aligned
  // rectangle.
  int quads = stb_easy_font_print(0, 0, printable.data(), nullptr, vertices.data(),
                                  static_cast<int>(vertices.size() * sizeof(float)));
  cairo_save(cr);
  cairo_translate(cr, x, top);
  // After this scaling, kFontUnitsPerSize font units equal size picture units.
  cairo_scale(cr, size / kFontUnitsPerSize, size / kFontUnitsPerSize);
  for (int q = 0; q < quads; ++q) {
    const float* quad = &vertices[static_cast<std::size_t>(q) * 16];
    // Vertex 0 (floats 0 and 1) and vertex 2 (floats 8 and 9) are opposite corners of the quad.
    cairo_rectangle(cr, quad[0], quad[1], quad[8] - quad[0], quad[9] - quad[1]);
  }
  // A single fill covers every rectangle of the text.
  cairo_fill(cr);
  cairo_restore(cr);
}

void DrawCaption(cairo_t* cr, const std::vector<QK_TString>& caption, double height) {
  double size = CaptionFontSize(height);
  cairo_set_source_rgb(cr, 0, 0, 0);
  // The first line sits inside the caption area, with spacing above it. At height 400 with two
  // lines, the size is 10, the area starts at 366, and the lines start at 370 and 384, indented by
  // the font size.
  double top = height - CaptionHeight(Picture{{}, caption}, height) + size * (kCaptionLineSpacing - 1);
  for (const QK_TString& line : caption) {
    DrawText(cr, line, size, top, size);
    top += size * kCaptionLineSpacing;
  }
}

// The one drawing of every picture, whatever the surface.
void Draw(cairo_t* cr, const Picture& picture, double width, double height) {
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  // The segments are fitted only into the height left above the caption.
  DrawSegments(cr, picture.segments, width, height - CaptionHeight(picture, height));
  DrawCaption(cr, picture.caption, height);
}

// This cairo write callback appends the bytes to the string and never reports a failure.
cairo_status_t AppendBytes(void* bytes, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(bytes)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

void AppendJpegBytes(void* bytes, void* data, int length) {
  static_cast<std::string*>(bytes)->append(static_cast<const char*>(data), static_cast<std::size_t>(length));
}

bool Failed(cairo_status_t status, QK_TString* error) {
  if (status == CAIRO_STATUS_SUCCESS) return false;
  *error = QK_TString("the drawing failed: ") + cairo_status_to_string(status);
  return true;
}

bool RenderPdf(const Picture& picture, int width, int height, std::string* bytes, QK_TString* error) {
  Surface surface(cairo_pdf_surface_create_for_stream(AppendBytes, bytes, width, height), cairo_surface_destroy);
  // The PDF title is the caption lines joined by " - ".
  cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_TITLE,
                                 Join(picture.caption, kTitleSeparator).c_str());
  {
    Context cr(cairo_create(surface.get()), cairo_destroy);
    Draw(cr.get(), picture, width, height);
    cairo_show_page(cr.get());
    if (Failed(cairo_status(cr.get()), error)) return false;
  }
  cairo_surface_finish(surface.get());
  return !Failed(cairo_surface_status(surface.get()), error);
}

Surface RenderRaster(const Picture& picture, int width, int height) {
  Surface surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height), cairo_surface_destroy);
  Context cr(cairo_create(surface.get()), cairo_destroy);
  Draw(cr.get(), picture, width, height);
  // The surface status is not checked here; RenderImage checks it.
  cairo_surface_flush(surface.get());
  return surface;
}

// Row `y` of an RGB24 surface (one native 32-bit word per pixel) as bytes
// red, green, blue.
void RgbRow(cairo_surface_t* surface, int y, unsigned char* rgb) {
  int width = cairo_image_surface_get_width(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::size_t>(y) *
                                                                      cairo_image_surface_get_stride(surface));
  for (int x = 0; x < width; ++x, rgb += 3) {
    // In RGB24 the top byte is unused, red is in bits 16 to 23, green in bits 8 to 15 and blue in
    // bits 0 to 7; 0x00FF8000 gives 255, 128, 0.
    rgb[0] = static_cast<unsigned char>(row[x] >> 16);
    rgb[1] = static_cast<unsigned char>(row[x] >> 8);
    rgb[2] = static_cast<unsigned char>(row[x]);
  }
}

// The JPEG writer needs every pixel at once, whereas the PNG path converts one row at a time.
std::vector<unsigned char> RgbPixels(cairo_surface_t* surface) {
  int width = cairo_image_surface_get_width(surface);
  int height = cairo_image_surface_get_height(surface);
  std::vector<unsigned char> rgb(static_cast<std::size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y) RgbRow(surface, y, &rgb[static_cast<std::size_t>(y) * width * 3]);
  return rgb;
}

void AppendPngBytes(png_structp png, png_bytep data, png_size_t length) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

void FlushNothing(png_structp) {}

// A picture has no transparent pixel, so its PNG is RGB. Line drawings on
// white compress well enough at zlib's fastest level, as runs, without row
// filters, which makes a large preview several times quicker to write than
// with adaptive filtering at the default level. `row` holds one row of RGB.
// libpng reports failures by a long jump, so nothing here needs a destructor.
bool EncodePng(cairo_surface_t* surface, unsigned char* row, std::string* bytes) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  // After a long jump back here, both structures are destroyed and the encoding reports failure.
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  int height = cairo_image_surface_get_height(surface);
  png_set_write_fn(png, bytes, AppendPngBytes, FlushNothing);
  png_set_compression_level(png, Z_BEST_SPEED);
  png_set_compression_strategy(png, Z_RLE);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  // 8 bits per channel, RGB, no interlacing.
  png_set_IHDR(png, info, static_cast<png_uint_32>(cairo_image_surface_get_width(surface)),
               static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    RgbRow(surface, y, row);
    png_write_row(png, row);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

bool RenderImage(const Picture& picture, PictureFormat format, int width, int height, int quality, std::string* bytes,
                 QK_TString* error) {
  Surface surface = RenderRaster(picture, width, height);
  if (Failed(cairo_surface_status(surface.get()), error)) return false;
  if (format == PictureFormat::kPng) {
    // This single row buffer is reused for every row of the PNG.
    std::vector<unsigned char> row(static_cast<std::size_t>(width) * 3);
    if (EncodePng(surface.get(), row.data(), bytes)) return true;
    *error = "the PNG could not be encoded";
    return false;
  }
  std::vector<unsigned char> rgb = RgbPixels(surface.get());
  // stbi_write_jpg_to_func returns 0 on failure.
  if (stbi_write_jpg_to_func(AppendJpegBytes, bytes, width, height, 3, rgb.data(),
                             std::clamp(quality, kLowestJpegQuality, 100)) == 0) {
    *error = "the JPEG could not be encoded";
    return false;
  }
  return true;
}

bool SizeAllowed(int width, int height) {
  // The product is taken in long before it is compared with kMaxImagePixels.
  return width >= 1 && height >= 1 && width <= kMaxImageSide && height <= kMaxImageSide &&
         static_cast<long>(width) * height <= kMaxImagePixels;
}

}  // namespace

bool WritePicture(const Picture& picture, PictureFormat format, int width, int height, int quality,
                  const QK_TString& path, QK_TString* error) {
  if (format == PictureFormat::kUnsupported) {
    *error = "Picture type not supported (use .pdf, .png, .jpg or .jpeg): " + path;
    return false;
  }
  if (!SizeAllowed(width, height)) {
    *error = QK_TString::Format("Image size %d x %d is out of range", width, height);
    return false;
  }
  std::string bytes;
  QK_TString reason;
  // The file is written only after every byte has been produced, so a failed rendering writes
  // nothing; reason holds the cause from either step.
  bool drawn = format == PictureFormat::kPdf ? RenderPdf(picture, width, height, &bytes, &reason)
                                             : RenderImage(picture, format, width, height, quality, &bytes, &reason);
  if (!drawn || !WriteWholeFile(path, bytes, &reason)) {
    *error = "Image could not be written: " + path + " (" + reason + ")";
    return false;
  }
  return true;
}

bool WriteImage(const Picture& picture, int width, int height, int quality, const QK_TString& path, QK_TString* error) {
  PictureFormat format = PictureFormatOf(path);
  // Only raster formats are accepted here, even though WritePicture can also write PDF.
  if (format != PictureFormat::kPng && format != PictureFormat::kJpeg) {
    *error = "Image type not supported (use .png, .jpg or .jpeg): " + path;
    return false;
  }
  return WritePicture(picture, format, width, height, quality, path, error);
}

}  // namespace FolvaneCAD
