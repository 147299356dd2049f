// What the files of the design-information operations share.
#pragma once

#include "DRAVOInterface.h"

namespace CAD {

// CreatePrintItemThumbnails' design index that leaves the index out of the
// image names.
constexpr std::int32_t kNoDesignIndex = -1;
// The option OpenStandard takes for the standard of an existing design.
constexpr std::int16_t kDesignStandardOption = 0;

// A JPEG thumbnail of the open design (its current print item) at the
// location `image` holds, `width` by `height` pixels, in the JPEG quality
// `quality` (0 to 100). True when the image stands there, written now: an
// export answered done that wrote nothing failed like any other.
inline bool ExportThumbnailImage(DRAVOInterface& cad, Reservation& image, std::int16_t width, std::int16_t height,
                                 std::uint32_t quality) {
  // The image kind and the two settings the CAD application wants for a
  // thumbnail; their meaning is the application's.
  constexpr std::int16_t kThumbnailKind = 1;
  constexpr std::int32_t kThumbnailSetting = 10;
  constexpr std::int32_t kThumbnailOption = 0;
  const std::int16_t imageSetting = cad.GetImageSetting60();
  const std::int16_t industry = cad.GetIndustryCode();
  return cad.ExportImage(kThumbnailKind, image.Beside().LocalName(), width, height, kThumbnailSetting, imageSetting,
                         industry, kThumbnailOption, static_cast<std::int32_t>(quality)) == Status::kDone &&
         image.Written();
}

}  // namespace CAD
