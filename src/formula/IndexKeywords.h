// The keywords of the formula language that the function picker lists after the built-in
// functions: the drawing calls and line attributes (category 4, 绘图) and the operators and
// punctuation (category 9, 运算符), 34 entries in the layout of the function table (no
// evaluator; drawing calls carry their argument counts, the others 0). The help texts follow the
// function table's form: title line, then 用法, 参数 and 说明 or 示例 lines. The table never
// changes; any thread.
#pragma once

#include "formula/FunctionTable.h"

constexpr int kKeywordCount = 34;
constexpr std::uint8_t kCategoryOperator = 9;   // 运算符

extern const IndexFunctionEntry IndexKeywordTable[kKeywordCount];

// Looks a keyword up by name without regard to case; on success copies the entry when out is
// not null. False for a null name or none of that name.
bool FindKeywordByName(const char* name, IndexFunctionEntry* out);
