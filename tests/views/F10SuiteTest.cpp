// The F10 view through the view factory and the surface the shell uses (TTextForm): the rules
// every view kind keeps with its stand-in (defaults, the copied source, the navigation list's
// references, the font step), run against the real view.
#include "F10Fixture.h"

#include "shell/ViewFactory.h"

#include <gtest/gtest.h>

namespace f10test {
namespace {

class F10SuiteTest : public F10Fixture {
 protected:
  void SetUp() override {
    F10Fixture::SetUp();
    previousMaker = RegisterViewFactory(VIEW_F10, &zuvo::views::MakeF10View);
  }
  void TearDown() override {
    RegisterViewFactory(VIEW_F10, previousMaker);
    F10Fixture::TearDown();
  }
  TTextForm* Create(const VIEW_ATTR_12* source = nullptr) {
    TChildView* view = CreateView(VIEW_F10, page, source, nullptr, nullptr, nullptr);
    if (view != nullptr) view->SetBounds(0, 0, 400, 300);
    return dynamic_cast<TTextForm*>(view);
  }
  ViewMaker previousMaker = nullptr;
};

TEST_F(F10SuiteTest, WithoutASourceTakesTheDefaultsOfItsKindInTheCell) {
  TTextForm* view = Create();
  ASSERT_NE(view, nullptr);
  EXPECT_NE(dynamic_cast<TF10View*>(view), nullptr);
  VIEW_ATTR_12 defaults;
  DefaultViewAttr(VIEW_F10, &defaults);
  EXPECT_EQ(view->attr.kind, VIEW_F10);
  EXPECT_EQ(view->attr.instrument, defaults.instrument);
  EXPECT_EQ(view->attr.currentBlock, defaults.currentBlock);
  ASSERT_EQ(page->cells.GetSize(), 1);
  EXPECT_EQ(page->cells[0], view);
  EXPECT_EQ(view->textStep, 1);
  EXPECT_EQ(view->navListId, 0u);
  EXPECT_TRUE(requests.calls.empty()) << "nothing is loaded before InitView";
}

TEST_F(F10SuiteTest, WithASourceCopiesItButKeepsItsOwnKind) {
  VIEW_ATTR_12 source;
  DefaultViewAttr(VIEW_F10, &source);
  source.kind = VIEW_REPORT;
  source.instrument = Sh(2);
  source.currentBlock = settings.Block("自选")->id;
  TTextForm* view = Create(&source);
  EXPECT_EQ(view->attr.kind, VIEW_F10);
  EXPECT_EQ(view->attr.instrument, Sh(2));
  EXPECT_EQ(view->attr.currentBlock, source.currentBlock);
}

TEST_F(F10SuiteTest, ShowInstrumentTakesTheSendersListReferenceAndDropsTheOldOne) {
  TTextForm* view = Create();
  const STKPTR items[3] = {Sh(0), Sh(1), Sh(2)};
  auto send = [&](std::uint32_t id, int position) {
    navlist::AddRef(id);   // what every sender of a list does
    VIEW_ATTR_12 record;
    record.instrument = Sh(1);
    record.SetNavListId(id);
    record.SetNavPosition(position);
    view->ViewNotify(VN_SHOWINSTRUMENT, Sh(1), 0, reinterpret_cast<std::intptr_t>(&record));
  };
  const std::uint32_t first = navlist::Create(items, 3);
  send(first, 2);
  EXPECT_EQ(view->navListId, first);
  EXPECT_EQ(view->navPosition, 2);
  EXPECT_EQ(navlist::Resolve(first)->refCount, 1);
  EXPECT_EQ(view->attr.instrument, Sh(1));

  const std::uint32_t second = navlist::Create(items, 2);
  send(second, 1);
  EXPECT_EQ(navlist::Resolve(first), nullptr) << "the old list was not released";
  EXPECT_EQ(navlist::Resolve(second)->refCount, 1);

  // The same list handed again: the sender's new reference replaces the one held.
  send(second, 0);
  EXPECT_EQ(navlist::Resolve(second)->refCount, 1);

  // A list freed elsewhere before it arrives resolves to nothing; the held one is dropped once.
  const std::uint32_t stale = navlist::Create(items, 1);
  navlist::AddRef(stale);
  navlist::Release(stale);
  send(stale, 0);
  EXPECT_EQ(view->navListId, 0u);
  EXPECT_EQ(navlist::Resolve(second), nullptr);
  send(stale, 0);

  // A linked change without a record drops the list too.
  const std::uint32_t third = navlist::Create(items, 3);
  send(third, 0);
  view->ViewNotify(VN_SHOWINSTRUMENT, Sh(0), 0, 0);
  EXPECT_EQ(view->navListId, 0u);
  EXPECT_EQ(navlist::Resolve(third), nullptr);
}

TEST_F(F10SuiteTest, ASourceWithAListHandsItsReferenceToTheView) {
  const STKPTR items[2] = {Sh(0), Sh(2)};
  for (bool closeFirst : {false, true}) {
    SCOPED_TRACE(closeFirst);
    const std::uint32_t id = navlist::Create(items, 2);
    navlist::AddRef(id);   // the page window's reference for the new view
    VIEW_ATTR_12 source;
    DefaultViewAttr(VIEW_F10, &source);
    source.SetNavListId(id);
    source.SetNavPosition(1);
    TTextForm* view = Create(&source);
    EXPECT_EQ(view->navListId, id);
    EXPECT_EQ(view->navPosition, 1);
    EXPECT_EQ(view->attr.NavListId(), 0u) << "the view's own record must not look like a holder";
    EArray<VIEW_ATTR_12>* history = view->history;
    MVCDATA_12* data = view->viewData;
    if (closeFirst) {
      // Closing runs the cell's close and gives the reference back once.
      TCloseAction action = caNone;
      static_cast<TF10View*>(view)->FormClose(view, action);
      EXPECT_EQ(action, caFree);
      EXPECT_EQ(navlist::Resolve(id), nullptr);
    }
    TComponent::Free(view);
    delete history;
    delete data;
    EXPECT_EQ(navlist::Resolve(id), nullptr);
  }
}

TEST_F(F10SuiteTest, CollectsNothing) {
  VIEW_ATTR_12 source;
  DefaultViewAttr(VIEW_F10, &source);
  source.instrument = Sh(1);
  TTextForm* view = Create(&source);
  EArray<STKMS> keys;
  view->ViewCollectInstruments(keys);
  EXPECT_EQ(keys.GetSize(), 0);
}

TEST_F(F10SuiteTest, TheHubsSectionCallShowsWithARequest) {
  WriteIndex(Sh(1), {Rec("概况", "k", 0, 3)});
  VIEW_ATTR_12 source;
  DefaultViewAttr(VIEW_F10, &source);
  source.instrument = Sh(1);
  TTextForm* view = Create(&source);
  view->InitView();
  ASSERT_EQ(requests.Count(true), 1);
  view->ShowSection(1);   // F10 base data arrived (code 21) but the text is still missing
  EXPECT_EQ(requests.Count(true), 2);
  WriteText(Sh(1), "abc");
  view->ShowSection(1);
  EXPECT_EQ(requests.Count(true), 2);
}

}  // namespace
}  // namespace f10test
