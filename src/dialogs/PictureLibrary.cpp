#include "dialogs/PictureLibrary.h"

#include "formula/SmoothOutput.h"

namespace zuvo::dialogs {

void SmoothDcPictureLibrary::LoadAntialiasingHelper() { ::LoadAntialiasingHelper(); }

bool SmoothDcPictureLibrary::IsAntialiasingAvailable() const { return ::IsAntialiasingAvailable(); }

bool SmoothDcPictureLibrary::ConvertBitmapFile(const char* sourceBmp, const char* destination) {
  return ::ConvertBitmapFile(sourceBmp, destination);
}

IPictureLibrary& PictureLibrary() {
  static SmoothDcPictureLibrary library;
  return library;
}

}  // namespace zuvo::dialogs
