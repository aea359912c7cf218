// Fuzz target "dropfile": a drop of instrument text, as a drop target gets it from a data object
// (another program's text included) and as a view reads the drop file back.
// Input: a data part (the CF_TEXT block, exactly these bytes in global memory) and a file part
// (the bytes of a drop file on disk); either may be missing.
// Property: the text is taken only when a zero byte ends it inside the first 64 bytes of the
// block and a comma stands before that zero; then exactly one MsgDropInstrument is posted and
// its file reads back as the text's two codes, and is gone afterwards; otherwise nothing is
// posted and no drop file is left. The chart's drop target takes the same text only when its
// codes also name a known instrument, and then alone tells the source "copy". A drop file gives codes only when two zero-terminated texts
// start its first 64 bytes, those texts, and is deleted whatever it held. Codes that resolve
// name an instrument whose market and own codes equal them without regard to ASCII case.
#include "FuzzSupport.h"
#include "FuzzTargets.h"

#include "chart/DviewDrop.h"
#include "data/MarketData.h"
#include "data/Messages.h"
#include "platform/kernel/Kernel.h"
#include "platform/kernel/Paths.h"
#include "support/BytesDataObject.h"
#include "views/ReportDragDrop.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

namespace {

LRESULT QuietProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(window, message, wParam, lParam);
}

std::size_t DropFilesLeft() {
  const std::filesystem::path folder = zuvo::platform::paths::Resolve(zuvo::views::InstrumentDropFolder());
  std::error_code ignored;
  std::size_t count = 0;
  for (auto it = std::filesystem::directory_iterator(folder, ignored); it != std::filesystem::directory_iterator();
       it.increment(ignored))
    ++count;
  return count;
}

bool SameIgnoringCase(const std::string& a, const char* b) {
  if (a.size() != std::strlen(b)) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    char y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

void CheckResolved(const zuvo::views::DroppedCodes& codes) {
  STKPTR instrument;
  if (!zuvo::views::ResolveDroppedInstrument(codes, &instrument)) return;
  const InstrumentRecord* record = GetInstrumentRecord(instrument);
  const TMarketData* table = GetMarketTable(instrument.market);
  FUZZ_CHECK(record != nullptr && table != nullptr, "a resolved drop names an instrument");
  FUZZ_CHECK(SameIgnoringCase(codes.market, table->record.code), "market code");
  FUZZ_CHECK(SameIgnoringCase(codes.instrument, record->code), "instrument code");
}

}  // namespace

int FuzzDropFile(const std::uint8_t* data, std::size_t size) {
  using namespace zuvo::views;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string_view> parts = fuzz::SplitParts(input, 2);
  const std::string_view text = parts.size() > 0 ? parts[0] : std::string_view();
  const std::string_view fileBytes = parts.size() > 1 ? parts[1] : std::string_view();
  fuzz::AddSmallMarket(0, "SH", {"600000", "600001", "a1"});
  SetInstrumentDropFolderForTest({});

  // What the text should give: a zero inside the first 64 bytes, a comma before it.
  const std::string_view head = text.substr(0, std::min(text.size(), kDropTextSize));
  const std::size_t zero = head.find('\0');
  const bool valid = zero != std::string_view::npos && head.substr(0, zero).find(',') != std::string_view::npos;

  static HWND window = fuzz::HiddenWindow("ZuvoDropFileFuzz", QuietProc);
  FUZZ_CHECK(window != nullptr, "hidden window");
  testsupport::BytesDataObject object(text);   // another program's data object: the bytes as they are
  const bool posted = DropInstrumentText(&object, window, POINTL{-3, 70000});
  FUZZ_CHECK(posted == valid, "taken exactly when terminated inside 64 bytes with a comma");
  MSG message{};
  const bool queued = PeekMessageA(&message, window, MsgDropInstrument, MsgDropInstrument, PM_REMOVE) != FALSE;
  FUZZ_CHECK(queued == posted, "one message per drop");
  if (queued) {
    const std::string_view taken = head.substr(0, zero);
    const std::size_t comma = taken.find(',');
    const std::optional<DroppedCodes> codes = TakeInstrumentDropFile(static_cast<std::uint32_t>(message.wParam));
    FUZZ_CHECK(codes.has_value(), "the drop file reads back");
    FUZZ_CHECK(codes->market == taken.substr(0, comma), "market code kept");
    FUZZ_CHECK(codes->instrument == taken.substr(comma + 1), "instrument code kept");
    CheckResolved(*codes);
  }
  FUZZ_CHECK(DropFilesLeft() == 0, "no drop file left behind");

  // The chart's target: the same text, refused on the spot unless it names a known instrument.
  STKPTR known;
  const bool resolves = valid && ResolveDroppedInstrument(*ParseDropText(text.data(), text.size()), &known);
  CDrawViewDropTarget* target = new CDrawViewDropTarget(window);
  DWORD effect = DROPEFFECT_MOVE;
  const HRESULT answer = target->Drop(&object, 0, POINTL{5, -5}, &effect);
  target->Release();
  FUZZ_CHECK((answer == S_OK) == resolves, "the chart takes exactly the known instruments");
  FUZZ_CHECK(effect == (resolves ? DROPEFFECT_COPY : DROPEFFECT_NONE), "the source hears what was taken");
  const bool chartQueued = PeekMessageA(&message, window, MsgDropInstrument, MsgDropInstrument, PM_REMOVE) != FALSE;
  FUZZ_CHECK(chartQueued == resolves, "one message per taken drop");
  if (chartQueued) {
    STKPTR shown;
    FUZZ_CHECK(TakeDroppedInstrument(static_cast<std::uint32_t>(message.wParam), &shown), "the chart finds it");
    FUZZ_CHECK(shown == known, "the instrument dropped");
  }
  FUZZ_CHECK(DropFilesLeft() == 0, "no drop file left behind by the chart's target");

  // A drop file as it may be found: any bytes under the next number.
  std::uint32_t number = 0;
  FUZZ_CHECK(WriteInstrumentDropFile(DroppedCodes{"X", "Y"}, &number), "a drop file can be made");
  fuzz::Sandbox::WriteAbsolute(zuvo::platform::paths::Resolve(InstrumentDropFilePath(number)), fileBytes);
  zuvo::platform::paths::InvalidateCache();
  const std::optional<DroppedCodes> fromFile = TakeInstrumentDropFile(number);
  const std::optional<DroppedCodes> expected = ParseDropFile(fileBytes.data(), fileBytes.size());
  FUZZ_CHECK(fromFile.has_value() == expected.has_value(), "the file is read as its bytes parse");
  if (fromFile) {
    FUZZ_CHECK(fromFile->market == expected->market && fromFile->instrument == expected->instrument, "same codes");
    FUZZ_CHECK(fromFile->market.size() + fromFile->instrument.size() + 2 <= kDropTextSize, "within 64 bytes");
    CheckResolved(*fromFile);
  }
  FUZZ_CHECK(DropFilesLeft() == 0, "the drop file is deleted whatever it held");
  return 0;
}
