// The seven column schemes of the quote list: which quote columns a list shows, in which order,
// how wide and how many stay fixed. One process-wide table, loaded once from the user's
// SETTING.INI ("TableDef1".."TableDef7") and written back when the main window closes; the
// scheme of a list follows from the block it shows. Also the column titles and the pixel layout
// of a scheme. UI thread only.
//
// Values read from the settings are clamped on load (count 0..64, fixed count below the count
// and at most 5, widths 1..20) and so written back clamped. Ids outside 0..38 are kept as they
// are: such a column has a blank title and shows "---".
#pragma once

#include "data/BlockGroup.h"

#include <cstdint>
#include <string>

struct MVCDATA_12;

namespace zuvo::views {

constexpr int kSchemeCount = 7;
constexpr int kSchemeColumns = 64;
constexpr int kColumnIds = 39;          // quote column ids 0..38
constexpr int kMaxFixedColumns = 5;
constexpr int kMinColumnWidth = 1;
constexpr int kMaxColumnWidth = 20;
constexpr int kSchemeNameBytes = 8;
constexpr int kUserScheme = 6;          // index of scheme 7: preset and user blocks

#pragma pack(push, 1)
// Unset entries read -1 (the table starts filled with 0xFF bytes).
struct ColumnSchemeTable {
  std::int32_t Count[kSchemeCount];
  std::int32_t Id[kSchemeCount][kSchemeColumns];
  std::int32_t ColWidth[kSchemeCount][kSchemeColumns];
  std::int32_t SortCol[kSchemeCount];
  std::int32_t FixedCol[kSchemeCount];
};
#pragma pack(pop)
static_assert(sizeof(ColumnSchemeTable) == 3668);

// The process-wide table (every byte 0xFF until loaded).
ColumnSchemeTable& TableDefs();
bool TableDefsLoaded();
// Tests: forget the loaded table so that the next LoadTableDefs reads the file again.
void ResetTableDefsForTest();

// Fills the table from "<UserDir>SETTING.INI" the first time it is called; later calls do
// nothing. A scheme whose Count is 0 or less takes the columns of `viewData` (width 8 each, its
// fixed count clamped); when that is null or has no columns, the default scheme.
void LoadTableDefs(const MVCDATA_12* viewData);
// Writes Count, FixedCol, Id and ColWidth of all seven schemes (the Id and ColWidth lists hold
// Count values), each section rewritten whole. Its other keys are kept; a scheme key however
// written (blanks around the name, any case) is replaced, so every value written reads back;
// a part of a line split by a NUL byte is kept only when it reads back as it reads now.
// Nothing when the table was never loaded. The settings layer replaces the file whole, so a
// crash leaves the old or the new file.
void SaveTableDefs();

// The scheme's Name (default "未命名"), at most 8 bytes, cut on a character boundary.
std::string ReadSchemeName(int scheme);
void WriteSchemeName(int scheme, const std::string& name);
// `text` cut to at most `bytes` bytes without splitting a double-byte character.
std::string CutGbk(const std::string& text, std::size_t bytes);

// Scheme index 0..6 of a list showing `block`: 6 for preset and user blocks and for none;
// otherwise by the kind of the block's market: 2 -> 0, 1 -> 1, 3 -> 2, 4 -> 3, 6 -> 4, 7 -> 5,
// any other 6.
int SchemeForBlock(const BlockRecord* block);

// Titles, GBK. Ids outside 0..38 give "". Ids 2 and 8 have variants: by scheme (layout) or by
// block (header).
const char* EditorTitle(int id);
const char* SchemeHeaderTitle(int id, int scheme);
const char* BlockHeaderTitle(int id, const BlockRecord* block);

// Text sizes the layout measures: "字" in the header font, "8" in the number font, "字" in the
// name font.
struct ColumnMetrics {
  int headerWidth = 0, headerHeight = 0;
  int digitWidth = 0, digitHeight = 0;
  int nameWidth = 0, nameHeight = 0;
};
// Pixel width of a column of `scheme`: the larger of the data width (for id 1 half characters
// of the name font, else digits) and the title width, plus 6.
int ColumnPixelWidth(int scheme, int id, int width, const ColumnMetrics& metrics);
int SchemeRowHeight(const ColumnMetrics& metrics);

// Moves column `from` to place `to` in the scheme (ids and widths), shifting those between.
// False when either place is outside the scheme's columns.
bool MoveSchemeColumn(int scheme, int from, int to);

}  // namespace zuvo::views
