// The two requests of the information views, behind one narrow interface: the index of an
// instrument's information files and a byte range of its text file. The F10 view and the
// information-link dialog ask through InfoRequests(); the program's one forwards to the
// process-wide request client, tests install a recording double with SetInfoRequests.
//
// The rights rules (market number, market right) are the callers': they differ between the
// index and the text request and between the views. UI thread only.
#pragma once

#include "data/Records.h"

#include <cstdint>

namespace zuvo::views {

class IInfoRequests {
 public:
  virtual ~IInfoRequests() = default;
  // Whether a request client exists now (offline browsing or between reconnects: none).
  virtual bool Connected() = 0;
  // Information index `kind` of the instrument (market, own index). True only when a request
  // was queued, i.e. the local index file is missing or stale; false when the local file can be
  // used, and false without a client.
  virtual bool RequestInfoMineIndex(int market, int index, int kind, std::uint32_t requester) = 0;
  // The byte range of the kind's text file that the section of `key` (NUL-terminated, at most
  // 80 bytes) names; the offset travels as it stands (-1 is 0xFFFFFFFF). Nothing without a
  // client.
  virtual void RequestInfoMineText(int market, int index, int kind, const char* key, std::uint32_t offset,
                                   std::uint32_t length, std::uint32_t requester) = 0;
};

// The information index `kind` of `instrument` under the charts' rule (markets 0 and 1, with
// the market right the login granted), asked for as `requester`: the K-line's marks and the
// information-link dialog opened for an instrument no chart keeps. True when a request was queued.
bool RequestChartInfoIndex(STKPTR instrument, int kind, std::uint32_t requester);

// The installed requests: the process-wide request client's unless a test installed its own.
IInfoRequests& InfoRequests();
// Installs `requests` (not owned; null restores the request client's); returns the previous one
// (null for the default).
IInfoRequests* SetInfoRequests(IInfoRequests* requests);

// Installs a double for a scope and puts the previous one back.
class ScopedInfoRequests {
 public:
  explicit ScopedInfoRequests(IInfoRequests* requests) : previous_(SetInfoRequests(requests)) {}
  ~ScopedInfoRequests() { SetInfoRequests(previous_); }
  ScopedInfoRequests(const ScopedInfoRequests&) = delete;
  ScopedInfoRequests& operator=(const ScopedInfoRequests&) = delete;

 private:
  IInfoRequests* previous_;
};

}  // namespace zuvo::views
