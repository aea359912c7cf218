// The skinned menu bar in Panel9.
#include "shell/EMenuBar.h"
#include "shell/MainFrame.h"

EMenuBar* TMFrame::EnsureMenuBar() {
  if (MenuBar == nullptr) MenuBar = new EMenuBar(MainMenu1);
  return MenuBar;
}

// Makes the bar's window in Panel9, sized to the panel, and lays out its items.
void TMFrame::CreateMenuBarWindow() {
  if (Panel9 == nullptr) return;
  EMenuBar* bar = EnsureMenuBar();
  if (bar->handle != nullptr) return;
  const int w = Panel9->Width();
  const int h = Panel9->Height();
  // Extended style 0: a plain left-aligned child.
  if (bar->Create(0, WS_CHILD | WS_VISIBLE, 0, 0, w, h, Panel9->Handle()) == 0) return;
  bar->Layout();
  bar->Resize(w, h);
  if (!Panel9->OnResize) Panel9->OnResize = [this](TObject*) { ResizeMenuBarWindow(); };
}

void TMFrame::ResizeMenuBarWindow() {
  if (MenuBar == nullptr || MenuBar->handle == nullptr || Panel9 == nullptr) return;
  SetWindowPos(MenuBar->handle, nullptr, 0, 0, Panel9->Width(), Panel9->Height(),
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The two caption texts (kept until the window exists).
void TMFrame::SetMenuBarCaptions(const std::string& caption, const std::string& caption1) {
  EnsureMenuBar()->SetCaption(caption.c_str(), caption1.c_str());
}

// Lays out and repaints the items after top-level menus were shown or hidden.
void TMFrame::RelayoutMenuBar() {
  if (MenuBar == nullptr || MenuBar->handle == nullptr) return;
  MenuBar->Layout();
  MenuBar->Repaint();
}

// Destroys the menu bar's window and object (the window's close; again harmless).
void TMFrame::DestroyMenuBarWindow() {
  delete MenuBar;
  MenuBar = nullptr;
}
