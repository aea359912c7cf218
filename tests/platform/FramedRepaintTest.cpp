// What Qt shows of a child window with edges (a client widget inside a frame widget) after the
// window paints again: read back from the top-level widget's backing store, which holds what Qt
// painted and flushed, not from the window's own image and not by asking the widgets to paint
// anew (grab would hide a repaint that never happened).
#include "platform/forms/Form.h"
#include "platform/forms/ListBox.h"
#include "platform/windows/Message.h"
#include "platform/windows/WinUser.h"
#include "platform/windows/internal/HostWidget.h"
#include "platform/windows/internal/Window.h"

#include <gtest/gtest.h>

#include <QBackingStore>
#include <QCoreApplication>
#include <QImage>
#include <QWidget>

namespace {

using zuvo::platform::ProcessPendingMessages;

class FramedRepaintTest : public testing::Test {
 protected:
  void SetUp() override {
    form_ = NewForm<TForm>(nullptr);
    form_->SetClientWidth(400);
    form_->SetClientHeight(300);
    form_->Show();
    Settle();
  }
  void TearDown() override {
    TComponent::Free(form_);
    ProcessPendingMessages();
  }
  // Messages, paints and Qt's own repaints, until nothing is left to do.
  static void Settle() {
    for (int i = 0; i < 5; ++i) {
      ProcessPendingMessages();
      QCoreApplication::sendPostedEvents();
    }
  }
  // The colour Qt shows at a point of the form's client area.
  COLORREF Shown(int x, int y) const {
    auto top = zuvo::platform::win::Find(form_->Handle());
    if (!top || top->widget == nullptr) return CLR_INVALID;
    QWidget* widget = top->widget;
    QBackingStore* store = widget->backingStore();
    if (store == nullptr || store->paintDevice() == nullptr ||
        store->paintDevice()->devType() != QInternal::Image) {
      return CLR_INVALID;
    }
    const auto* image = static_cast<const QImage*>(store->paintDevice());
    const QPoint at = widget->mapTo(widget->window(), QPoint(x, y));
    if (!image->rect().contains(at)) return CLR_INVALID;
    const QRgb c = image->pixel(at);
    return RGB(qRed(c), qGreen(c), qBlue(c));
  }

  TForm* form_ = nullptr;
};

// A list box has a sunken edge: its rows are in a client widget inside the frame widget. A new
// look painted by the window must reach the screen over the whole client area, whether the
// window was only repainted or first grown by its parent's layout.
TEST_F(FramedRepaintTest, AListBoxPaintedAgainShowsItsNewPixels) {
  auto* list = new TListBox(form_);
  list->SetParent(form_);
  list->SetBounds(10, 10, 120, 80);
  list->SetColor(static_cast<TColor>(RGB(0, 0, 200)));
  Settle();
  ASSERT_EQ(Shown(60, 50), RGB(0, 0, 200)) << "no readable backing store";

  // Repainted in place.
  list->SetColor(static_cast<TColor>(RGB(200, 0, 0)));
  Settle();
  EXPECT_EQ(Shown(60, 50), RGB(200, 0, 0));

  // Grown by alignment, then painted in another colour: the part it had and the part it gained.
  list->SetAlign(alClient);
  Settle();
  list->SetColor(static_cast<TColor>(RGB(0, 150, 0)));
  Settle();
  for (const auto& [x, y] : {std::pair{60, 50}, std::pair{300, 60}, std::pair{200, 250}, std::pair{40, 280}})
    EXPECT_EQ(Shown(x, y), RGB(0, 150, 0)) << "at " << x << "," << y;
}

}  // namespace
