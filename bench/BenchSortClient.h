// A server-sort client for the quote-list benchmarks that sends nothing: connected or not as
// the benchmark asks, so that the lists take their server-sort or their offline paths.
#pragma once

#include "views/ReportModel.h"

namespace benchsupport {

class SilentSortClient final : public zuvo::views::IServerSortClient {
 public:
  explicit SilentSortClient(bool connected) : connected_(connected) {}
  bool Connected() const override { return connected_; }
  void RequestServerSort(std::uint32_t, int, std::uint32_t, const STKMS*, std::uint32_t, int) override {}

 private:
  bool connected_;
};

}  // namespace benchsupport
