// The preset blocks of the full-size tree (cfg/blocks.ini): the tabs the shipped settings name
// (沪深指数, 银行地产, 期货主力) listed with instruments of the market the tree serves, so that
// every shipped tab shows instruments. Written by the generator, since the futures contracts
// listed change with the served date.
#pragma once

#include "MarketModel.h"

#include <cstdint>
#include <filesystem>
#include <string>

// The text of <root>/cfg/blocks.ini for the model's markets at `now` (GBK, CRLF).
std::string FullBlocksText(const zuvo::model::MarketModel& model, std::int64_t now);
// Writes it through a temporary file. False when it cannot be written.
bool WriteFullBlocks(const std::filesystem::path& root, const zuvo::model::MarketModel& model, std::int64_t now);
