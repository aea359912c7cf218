// The picture library operations screen capture uses: loading the optional library smoothdc.dll,
// asking whether it is there, and converting a finished BMP file to the picture format the
// destination's extension names. Callers go through the interface, so that tests can put
// theirs in.
// UI thread.
#pragma once

namespace zuvo::dialogs {

class IPictureLibrary {
 public:
  virtual ~IPictureLibrary() = default;
  // Looks the library's entry points up, unless it is loaded already. Never fails loudly.
  virtual void LoadAntialiasingHelper() = 0;
  // True once at least one entry point was found.
  virtual bool IsAntialiasingAvailable() const = 0;
  // Loads the library, then converts `sourceBmp` to `destination`; true only when the library's
  // ConvertBitmap exists and reports success. The BMP file is left where it is.
  virtual bool ConvertBitmapFile(const char* sourceBmp, const char* destination) = 0;
};

// The indicator engine's loader of smoothdc.dll (formula/SmoothOutput.h): one process-wide
// check, tried again after every failure, and the library kept once an entry point is found.
class SmoothDcPictureLibrary : public IPictureLibrary {
 public:
  void LoadAntialiasingHelper() override;
  bool IsAntialiasingAvailable() const override;
  bool ConvertBitmapFile(const char* sourceBmp, const char* destination) override;
};

// The process's picture library (a SmoothDcPictureLibrary).
IPictureLibrary& PictureLibrary();

}  // namespace zuvo::dialogs
