// Fuzz target "pagefile": a page file (ValidatePageFile, LoadPageFile with ParsePageBody and the
// migrations of every version, BuildPageFile, SavePageFile).
// Input: the file's bytes, read in an install of two markets (SH 600000..600002, SZ 000001 and
// 000002) and two preset blocks ("自选", "金融") besides the markets' own blocks.
// Property: the reader never changes or removes the file it reads; a file loads exactly when it
// validates and its body holds together, and a validated version-12 file of sound records
// parses; a page that loaded saves as a valid version-12 file that reads back, and load, save,
// load, save gives two equal files, whatever version was read first.
#include "FuzzSupport.h"
#include "FuzzTargets.h"
#include "data/BlockGroup.h"
#include "platform/kernel/Profile.h"
#include "shell/PageFile.h"

#include <string>
#include <string_view>

namespace {

constexpr const char* kPagePath = "..\\user\\zvpage1.ppg";
constexpr const char* kPageFile = "user/zvpage1.ppg";

std::string BodyOf(const std::string& file) { return file.substr(kPageHeaderSize); }

// The instruments and blocks that tab names, instrument texts and overlays resolve against.
void BuildInstall() {
  fuzz::AddSmallMarket(0, "SH", {"600000", "600001", "600002"});
  fuzz::AddSmallMarket(1, "SZ", {"000001", "000002"});
  fuzz::Sandbox::Write("cfg/blocks.ini",
                       "[FileInfo]\r\nVersion=1\r\n[自选]\r\nI1=SH 600001\r\n[金融]\r\nI1=SZ 000001\r\n");
  zuvo::platform::profile::ClearCache();
  RebuildBlocks();
}

}  // namespace

int FuzzPageFile(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const int version = ValidatePageFile(input);
  FUZZ_CHECK(version == 0 || PageRecordSizesOf(version).attr != 0, "a valid file names a known version");

  BuildInstall();
  fuzz::Sandbox::Write(kPageFile, input);
  PageModel model;
  const PageLoadResult result = LoadPageFile(kPagePath, model);
  FUZZ_CHECK(fuzz::Sandbox::Read(kPageFile) == input, "reading a page file never changes or removes it");
  FUZZ_CHECK((result == PageLoadResult::kLoaded) == static_cast<bool>(model.top), "a model exactly when loaded");
  if (version == 0) {
    FUZZ_CHECK(result == PageLoadResult::kInvalid, "a file that does not validate is refused");
    return 0;
  }
  if (result != PageLoadResult::kLoaded) return 0;
  FUZZ_CHECK(model.version == version, "the model keeps the version read");

  const std::string first = BuildPageFile(model, model.name);
  FUZZ_CHECK(ValidatePageFile(first) == kPageFileVersion, "a saved page validates as version 12");
  std::string path = kPagePath;
  FUZZ_CHECK(SavePageFile(model, path, kPageSaveAuto, nullptr) == PageSaveResult::kSaved, "the page saves");
  FUZZ_CHECK(fuzz::Sandbox::Read(kPageFile) == first, "the file saved is the page built, nothing more");

  PageModel again;
  FUZZ_CHECK(LoadPageFile(kPagePath, again) == PageLoadResult::kLoaded, "a saved page reads back");
  FUZZ_CHECK(SavePageFile(again, path, kPageSaveAuto, nullptr) == PageSaveResult::kSaved, "the page saves again");
  const std::string second = fuzz::Sandbox::Read(kPageFile);
  FUZZ_CHECK(second == first, "load, save, load, save: two equal files");
  auto third = ParsePageBody(BodyOf(second), kPageFileVersion);
  FUZZ_CHECK(third != nullptr, "the second generation parses");
  PageModel thirdModel;
  thirdModel.top = std::move(third);
  FUZZ_CHECK(BuildPageFile(thirdModel, again.name) == second, "a page read and saved again is the same file");
  return 0;
}
