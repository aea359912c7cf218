// The window layer's calls as installed (see internal/WindowLayer.h).
#include "platform/drawing/internal/WindowLayer.h"

#include <atomic>

namespace zuvo::platform::gdi {
namespace {

WindowLayer installedLayer;
std::atomic<const WindowLayer*> installed{nullptr};

}  // namespace

void InstallWindowLayer(const WindowLayer& layer) {
  // Installed once, with the same calls every time: a second call changes nothing.
  if (installed.load() != nullptr) return;
  installedLayer = layer;
  installed.store(&installedLayer);
}

const WindowLayer* InstalledWindowLayer() { return installed.load(); }

}  // namespace zuvo::platform::gdi
