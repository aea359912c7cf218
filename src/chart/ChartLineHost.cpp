#include "chart/ChartLineHost.h"

#include "chart/Drawline.h"

RECT LinePlotRect(const ChartLineHost& host, int pane) {
  if (pane < 0 || pane >= host.paneCount || pane >= kMaxPanes) return RECT{0, 0, 0, 0};
  RECT r = host.panes[pane].rect;
  r.top += kPaneTitleHeight;
  const bool hidden = (host.property & kPropertyPriceAxisHidden) != 0;
  const bool atRight = (host.property & kPropertyPriceAxisRight) != 0;
  if (!hidden && !atRight) r.left += host.axisWidth;
  if (!hidden && atRight) r.right -= host.axisWidth;
  return r;
}

bool FillLineContext(const ChartLineHost& host, int pane, CLineContext* context) {
  if (context == nullptr || pane < 0 || pane >= host.paneCount || pane >= kMaxPanes) return false;
  const ChartLinePane& p = host.panes[pane];
  context->Assign(pane, host.instrument, host.times, host.timeCount, host.bars, host.barCount, host.firstVisible,
                  host.visibleCount, LinePlotRect(host, pane), p.minPrice, p.maxPrice, host.barWidth, host.barGap);
  return true;
}

void RefreshLineContexts(ChartLineHost& host) {
  for (int i = 0; i < host.lineCount && i < kMaxDrawnLines; ++i) {
    if (host.lines[i] != nullptr) FillLineContext(host, host.lines[i]->context.pane, &host.lines[i]->context);
  }
}

TLine* StartDrawnLine(ChartLineHost& host, int kind, int pane) {
  const int slot = host.lineUnderConstruction;
  if (slot < 0 || slot >= kMaxDrawnLines || slot > host.lineCount) return nullptr;
  if (host.lines[slot] != nullptr) return host.lines[slot];
  // The array is full: a 129th figure is never made.
  if (host.lineCount >= kMaxDrawnLines) return nullptr;
  if (pane < 0 || pane >= host.paneCount || pane >= kMaxPanes) return nullptr;
  TLine* line = CreateDrawLine(kind);
  if (line == nullptr) return nullptr;
  FillLineContext(host, pane, &line->context);
  host.lines[slot] = line;
  ++host.lineCount;
  return line;
}

bool AppendDrawnLine(ChartLineHost& host, TLine* line) {
  if (line == nullptr || host.lineCount < 0 || host.lineCount >= kMaxDrawnLines) return false;
  host.lines[host.lineCount++] = line;
  return true;
}

void DeleteDrawnLine(ChartLineHost& host, int index) {
  if (index < 0 || index >= host.lineCount || index >= kMaxDrawnLines) return;
  delete host.lines[index];
  for (int i = index; i + 1 < host.lineCount; ++i) host.lines[i] = host.lines[i + 1];
  --host.lineCount;
  host.lines[host.lineCount] = nullptr;
  host.lineUnderConstruction = host.lineCount;
}

void DeleteAllDrawnLines(ChartLineHost& host) {
  for (TLine*& line : host.lines) {
    delete line;
    line = nullptr;
  }
  host.lineCount = 0;
  host.lineUnderConstruction = 0;
}

int HitTestDrawnLines(const ChartLineHost& host, POINT point, int* part) {
  for (int i = 0; i < host.lineCount && i < kMaxDrawnLines; ++i) {
    if (host.lines[i] == nullptr) continue;
    const int hit = host.lines[i]->HitTest(point);
    if (hit != kHitNone) {
      if (part != nullptr) *part = hit;
      return i;
    }
  }
  return -1;
}

void PaintDrawnLines(ChartLineHost& host, HDC dc) {
  RefreshLineContexts(host);
  for (int i = 0; i < host.lineCount && i < kMaxDrawnLines; ++i) {
    TLine* line = host.lines[i];
    if (line == nullptr) continue;
    if (line->state == kLinePlaced) {
      line->RecalcAndDraw(dc, line->showHandles != 0);
    } else {
      line->Draw(dc, false);
    }
  }
}
