// The tradable shares (流通股本) of an instrument, for the quote list's 换手率%: the tradable shares
// after the latest event of its ex-rights file "%sData\%s\weight\%s.wgt", which only share
// markets keep (one 36-byte record per event, the tradable shares in units of 10 000 at byte 28).
// The file is read from the disk as it stands; the quote list asks the server for it
// (AskTradableShares) for the rows it shows. Each instrument's answer is kept (by market and
// code) until ForgetTradableShares, which the main window calls when a new file arrived, or
// until the markets are loaded again. The file is untrusted: a partial last record is ignored,
// records need not be in date order, and a record of 0 tradable shares names none. UI thread
// only.
#pragma once

#include "data/Records.h"

#include <cstddef>
#include <cstdint>

// The tradable shares (in shares) after the latest event of ex-rights file bytes: of the whole
// records, the one with the greatest date word (the last of equal dates) that names tradable
// shares. False when none does.
bool LatestTradableShares(const void* bytes, std::size_t size, double* shares);

// A file of more records than this (more than a century of yearly events) is no ex-rights file.
constexpr std::size_t kMostTradableShareRecords = 4096;

// The tradable shares of the instrument from its ex-rights file; false for an instrument or
// market that does not resolve, a missing, unreadable or too long file, or one without tradable
// shares.
bool TradableShares(STKPTR instrument, double* shares);

// The kind of the markets whose instruments have ex-rights files (the share markets).
constexpr int kTradableShareMarketKind = 1;

// The requester identities of the requests AskTradableShares queues: one per instrument
// (kTradableShareRequesters | market << 16 | index), above every cell's and data series' number.
// The queue replaces a pending request by a newer one of the same requester, and a list asks for
// the files of all its rows at once: under one identity only the last would stay.
constexpr std::uint32_t kTradableShareRequesters = 0x80000000u;

// Asks the request client for the instrument's ex-rights file (it fetches the file when it is
// missing or stale), at most once per instrument (market and code) and trading day of its
// category, whatever the answer: a refusal, an empty reply or none is not asked again that day,
// so that a list scrolled up and down asks no instrument twice. Nothing for an instrument that
// does not resolve or lies outside a share market, and nothing while offline (then nothing is
// remembered either: the next call asks). True when asked now.
bool AskTradableShares(STKPTR instrument);

// Drops the kept answer of the instrument: its file was written anew.
void ForgetTradableShares(STKPTR instrument);
// Drops every kept answer and what was asked: the markets are loaded again (a new login).
void ForgetAllTradableShares();
