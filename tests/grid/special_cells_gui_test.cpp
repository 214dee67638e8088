// Cell graphics beyond images and progress bars: the grid's own small
// pictures, check boxes and radio buttons by style, tree nodes, picture
// lists, pictures, comments and buttons; the error marker, the filter
// mark, the focused cell and the flat frame.

#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>

#include "grid/grid_bitmaps.h"
#include "grid/smart_grid.h"
#include "platform/vcl/bitmap.h"
#include "platform/vcl/canvas.h"
#include "platform/vcl/core/string_list.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/image_list.h"
#include "platform/vcl/testing/gui_test.h"

namespace {

using namespace grid;
using vcl::TColor;
using vcl::TRect;

// Paint is made public so that a test can draw at once and then read the pixels, without waiting
// for a paint event. GetFilter is overridden so that column 1 can show a filter mark with no
// filter set up.
struct SpecialCellsGrid : TSmartGrid {
  using TSmartGrid::Paint;
  using TSmartGrid::TSmartGrid;
  bool filterColumn1 = false;
  bool GetFilter(int col) const override { return filterColumn1 && col == 1; }
};

// Tests build a grid with make(), set up its cells, call Paint() and then look for exact colours
// on the grid's canvas. Grids without an owner are collected and freed by the destructor; an owned
// grid is left to its form.
class SpecialCells : public vcl_testing::GuiTest {
 protected:
  // White cells, black text and a hidden selection keep the background plain, so that a coloured
  // pixel in a cell comes from the graphic under test. Pass an owner only if it will free the
  // grid.
  SpecialCellsGrid* make(vcl::TComponent* owner = nullptr) {
    auto* g = new SpecialCellsGrid(owner);
    if (!owner) grids.push_back(g);
    g->SetBounds(0, 0, 400, 200);
    g->SetColCount(4);
    g->SetRowCount(7);
    g->SetColor(vcl::clWhite);
    g->SetFixedColor(0xD0D0D0);
    g->Font()->SetName("Arial");
    g->Font()->SetSize(10);
    g->Font()->SetColor(vcl::clBlack);
    // Otherwise the selection colour would fill the current cell and upset the pixel counts.
    g->HideSelection();
    return g;
  }
  ~SpecialCells() override {
    for (auto* g : grids) g->Free();
  }
  // This reads what the last Paint() left; a property changed since then does not show yet.
  static TColor px(TSmartGrid* g, int x, int y) { return g->Canvas()->Pixels(x, y); }
  // Right and Bottom are not included. Only exact matches count, so blended pixels at the edges of
  // smoothed text are left out.
  static int count(TSmartGrid* g, TRect r, TColor c) {
    int n = 0;
    for (int y = r.Top; y < r.Bottom; ++y)
      for (int x = r.Left; x < r.Right; ++x) n += px(g, x, y) == c;
    return n;
  }
  // The leftmost column holding colour c in r, or -1.
  static int firstX(TSmartGrid* g, TRect r, TColor c) {
    // The columns form the outer loop, so the first hit is the leftmost one whatever its height.
    for (int x = r.Left; x < r.Right; ++x)
      for (int y = r.Top; y < r.Bottom; ++y)
        if (px(g, x, y) == c) return x;
    return -1;
  }
  // Makes a new list for the caller. The tests store it in a cell's CellBitmap and do not free it
  // themselves.
  static vcl::TStringList* options(std::initializer_list<const char*> texts) {
    auto* list = new vcl::TStringList();
    for (const char* t : texts) list->Add(t);
    return list;
  }
  std::vector<SpecialCellsGrid*> grids;
};

TEST_F(SpecialCells, TheGridsOwnPictures) {
  struct Case {
    const char* name;
    int size;
    const char* partner;  // differs in one state only
  };
  const Case cases[] = {
      {"SGCHK01", 20, "SGCHK02"}, {"SGCHK03", 20, "SGCHK04"}, {"SGCHK01", 20, "SGCHK03"},
      {"SGCHK05", 16, "SGCHK06"}, {"SGCHK07", 16, "SGCHK08"}, {"SGCHK05", 16, "SGCHK07"},
      {"SGRAD01", 16, "SGRAD02"}, {"SGRAD03", 16, "SGRAD04"}, {"SGRAD01", 16, "SGRAD03"},
      {"SGRAD05", 16, "SGRAD06"}, {"SGRAD07", 16, "SGRAD08"}, {"SGRAD05", 16, "SGRAD07"},
      {"SGLEAFOPEN", 16, "SGLEAFCLOSE"}, {"SGFILT", 16, "SGLEAFOPEN"},
  };
  for (const Case& c : cases) {
    const vcl::TBitmap* a = GridResourceBitmap(c.name);
    const vcl::TBitmap* b = GridResourceBitmap(c.partner);
    ASSERT_TRUE(a && b) << c.name;
    EXPECT_EQ(a->Width(), c.size) << c.name;
    EXPECT_EQ(a->Height(), c.size) << c.name;
    // Fuchsia in the corner is the background that DrawBitmapResourceTransp replaces with the
    // given colour, as the drawing below shows.
    EXPECT_EQ(a->Canvas()->Pixels(0, 0), vcl::clFuchsia) << c.name;
    EXPECT_NE(a->Image(), b->Image()) << c.name << " " << c.partner;
  }
  // An unknown name gives a null pointer, and so does a known one in lower case: the lookup is
  // case-sensitive.
  EXPECT_EQ(GridResourceBitmap("SGCHK09"), nullptr);
  EXPECT_EQ(GridResourceBitmap("sgfilt"), nullptr);

  // Drawn in its own size at the rectangle's corner, its background in the
  // colour given.
  vcl::TBitmap target(60, 60);
  vcl::TCanvas* c = target.Canvas();
  c->Brush()->SetColor(0xFF0000);
  c->FillRect(TRect{0, 0, 60, 60});
  DrawBitmapResourceTransp(c, 0x00FFFF, TRect{10, 10, 60, 60}, "SGLEAFCLOSE");
  // The picture's own corner pixel lands here, with fuchsia turned into the colour passed in.
  EXPECT_EQ(c->Pixels(10, 10), 0x00FFFF);
  EXPECT_EQ(c->Pixels(17, 15), vcl::clBlack);  // the plus sign's bar
  EXPECT_EQ(c->Pixels(26, 10), 0xFF0000);      // beyond its 16 pixels
  EXPECT_EQ(c->Pixels(10, 26), 0xFF0000);
  // An unknown name draws nothing at all: the point (45, 45) lies inside the rectangle and keeps
  // the fill colour.
  DrawBitmapResourceTransp(c, 0x00FFFF, TRect{40, 40, 60, 60}, "NOSUCH");
  EXPECT_EQ(c->Pixels(45, 45), 0xFF0000);
}

TEST_F(SpecialCells, CheckBoxesByStyle) {
  // Colours are written as blue, green, red from the high byte down, so 0xFF0000 is blue and
  // 0x0000FF red. The glyph colours are arbitrary but differ from each other and from the tick, so
  // a hit tells which one was drawn.
  constexpr TColor tickColour = 0x00AA00, checkedGlyph = 0x123456, uncheckedGlyph = 0x654321;
  struct Case {
    TControlStyle style;
    bool readOnly;
    TColor onlyWhenChecked;  // a colour of the checked box and not of the unchecked one
  };
  // Each colour must occur in the checked box and be missing from the unchecked one. That proves
  // the state was drawn, where a colour of the frame would prove only that some box is there.
  const Case cases[] = {
      {TControlStyle::csWinXP, false, 0x21A121},      {TControlStyle::csWinXP, true, 0xA0A0A0},
      {TControlStyle::csTalvek, true, 0xA0A0A0},      {TControlStyle::csBorland, false, tickColour},
      {TControlStyle::csGlyph, false, checkedGlyph},
      {TControlStyle::csClassic, false, vcl::clBlack},
  };
  // A block of one colour with a fuchsia corner, like the background of the grid's own pictures.
  auto glyph = [](TColor colour) {
    auto* b = new vcl::TBitmap(6, 6);
    b->Canvas()->Brush()->SetColor(colour);
    b->Canvas()->FillRect(TRect{0, 0, 6, 6});
    b->Canvas()->SetPixels(0, 0, vcl::clFuchsia);
    return b;
  };
  for (const Case& c : cases) {
    SpecialCellsGrid* g = make();
    g->ControlLook()->SetControlStyle(c.style);
    g->ControlLook()->SetColor(tickColour);
    std::unique_ptr<vcl::TBitmap> on(glyph(checkedGlyph)), off(glyph(uncheckedGlyph));
    g->ControlLook()->SetCheckedGlyph(on.get());
    g->ControlLook()->SetUnCheckedGlyph(off.get());
    // The read-only look is not a property of the cell: painting asks this hook, and here it
    // refuses every cell.
    if (c.readOnly) g->OnCanEditCell = [](vcl::TObject*, int, int, bool& canEdit) { canEdit = false; };
    g->CreateCellGraphic(1, 1)->CellType = TCellType::ctCheckBox;
    // CellBoolean holds the checked state. The box in column 2 is left at its default, unchecked.
    g->GetCellGraphic(1, 1)->CellBoolean = true;
    g->CreateCellGraphic(2, 1)->CellType = TCellType::ctCheckBox;
    g->Paint();
    const TRect checked = g->CellRect(1, 1), unchecked = g->CellRect(2, 1);
    const auto name = vcl::EnumInfoOf<TControlStyle>().NameOf(static_cast<int>(c.style)) + (c.readOnly ? " read-only" : "");
    EXPECT_GT(count(g, checked, c.onlyWhenChecked), 0) << name;
    EXPECT_EQ(count(g, unchecked, c.onlyWhenChecked), 0) << name;
    if (c.style == TControlStyle::csGlyph) {
      EXPECT_GT(count(g, unchecked, uncheckedGlyph), 0);
    }
    // The box sits at the cell's left, not beyond its size.
    const int left = firstX(g, checked, c.onlyWhenChecked);
    EXPECT_LT(left - checked.Left, 20) << name;
  }
  // Without visual styles the themed box draws nothing.
  SpecialCellsGrid* g = make();
  g->ControlLook()->SetControlStyle(TControlStyle::csTheme);
  g->CreateCellGraphic(1, 1)->CellType = TCellType::ctCheckBox;
  g->GetCellGraphic(1, 1)->CellBoolean = true;
  g->Paint();
  const TRect r = g->CellRect(1, 1);
  // The last pixel column and row are left out because grid lines may run there; every other pixel
  // has to be white.
  EXPECT_EQ(count(g, TRect{r.Left, r.Top, r.Right - 1, r.Bottom - 1}, vcl::clWhite),
            (r.Width() - 1) * (r.Height() - 1));
}

TEST_F(SpecialCells, RadioQueriesAndToggling) {
  SpecialCellsGrid* g = make();
  TCellGraphic* radio = g->CreateCellGraphic(1, 1);
  radio->CellType = TCellType::ctRadio;
  // A radio cell keeps its options in CellBitmap and the number of the selected one, from 0, in
  // CellIndex.
  radio->CellBitmap = options({"one", "two", "three"});
  radio->CellCreated = true;
  radio->CellIndex = 1;
  g->SetCellEx(1, 1, "two");
  // A start value that no call would return, so the 1 below must have been written by GetRadioIdx.
  int idx = -5;
  EXPECT_TRUE(g->GetRadioIdx(1, 1, idx));
  EXPECT_EQ(idx, 1);
  EXPECT_FALSE(g->GetRadioIdx(2, 1, idx));
  ASSERT_NE(g->GetRadioStrings(1, 1), nullptr);
  EXPECT_EQ(g->GetRadioStrings(1, 1)->Strings(2), "three");
  EXPECT_EQ(g->GetRadioStrings(2, 1), nullptr);
  EXPECT_TRUE(g->IsRadio(1, 1));
  EXPECT_TRUE(g->HasStaticEdit(1, 1));

  // The next option, and after the last the first.
  struct Step {
    int index;
    const char* text;
  };
  // Starting from index 1, three toggles pass through 2, wrap to 0 and come back to 1. Index and
  // cell text have to change together.
  for (Step s : {Step{2, "three"}, Step{0, "one"}, Step{1, "two"}}) {
    EXPECT_TRUE(g->ToggleRadio(1, 1, true));
    EXPECT_EQ(radio->CellIndex, s.index);
    EXPECT_EQ(g->GetCellEx(1, 1), s.text);
  }
  // Index -1 follows the text and stays -1.
  radio->CellIndex = -1;
  g->SetCellEx(1, 1, "three");
  // "three" is found as the last option by its text, so the next one wraps round to "one".
  EXPECT_TRUE(g->ToggleRadio(1, 1, false));
  EXPECT_EQ(g->GetCellEx(1, 1), "one");
  EXPECT_EQ(radio->CellIndex, -1);
  // Refused by the read-only hook, for other cells and without options.
  g->OnCanEditCell = [](vcl::TObject*, int, int, bool& canEdit) { canEdit = false; };
  // With true as the last argument the toggle obeys OnCanEditCell; with false, as two lines below,
  // it goes ahead regardless.
  EXPECT_FALSE(g->ToggleRadio(1, 1, true));
  EXPECT_EQ(g->GetCellEx(1, 1), "one");
  EXPECT_TRUE(g->ToggleRadio(1, 1, false));
  g->OnCanEditCell = nullptr;
  EXPECT_FALSE(g->ToggleRadio(2, 1, false));
  TCellGraphic* empty = g->CreateCellGraphic(2, 2);
  empty->CellType = TCellType::ctRadio;
  empty->CellBitmap = options({});
  empty->CellCreated = true;
  // With an empty list there is no next option, so the call reports false.
  EXPECT_FALSE(g->ToggleRadio(2, 2, false));

  // Sizes: side by side the sum of the options, stacked the widest.
  vcl::TCanvas measure;
  measure.SetFont(*g->Font());
  const int h = measure.TextHeight("gh");
  // The 36 is 3 times 12, the width each button adds to its text. Stacked, only the widest option
  // counts, "three" plus 12, while the height is three lines.
  const int widths = measure.TextWidth("one") + measure.TextWidth("two") + measure.TextWidth("three") + 36;
  EXPECT_EQ(g->GetCellGraphicSize(1, 1), (vcl::TSize{measure.TextWidth("three") + 12, 3 * h}));
  // CellBoolean chooses the layout of a radio cell: true is side by side, false stacked.
  radio->CellBoolean = true;
  EXPECT_EQ(g->GetCellGraphicSize(1, 1), (vcl::TSize{widths, h}));
  EXPECT_FALSE(g->GetGraphicDetails(1, 1).drawText);
}

TEST_F(SpecialCells, RadioButtonsMarkTheSelectedOption) {
  constexpr TColor mark = 0x00AA00;
  SpecialCellsGrid* g = make();
  g->SetColWidths(1, 250);
  g->ControlLook()->SetControlStyle(TControlStyle::csBorland);
  g->ControlLook()->SetColor(mark);
  TCellGraphic* radio = g->CreateCellGraphic(1, 1);
  radio->CellType = TCellType::ctRadio;
  radio->CellBitmap = options({"a", "b", "c"});
  radio->CellCreated = true;
  radio->CellBoolean = true;  // side by side
  radio->CellIndex = 0;
  g->Paint();
  const TRect r = g->CellRect(1, 1);
  // The mark colour occurs only in the selected button, so its leftmost pixel shows which option
  // is selected.
  const int first = firstX(g, r, mark);
  ASSERT_GE(first, 0);
  g->ToggleRadio(1, 1, false);
  g->Paint();
  EXPECT_GT(firstX(g, r, mark), first + 16);  // one button and its text further
  // The cell's own text is not drawn: only the option texts are.
  g->SetCellEx(1, 1, "WWWWWWWWWWWWWWWWWWWW");
  radio->CellIndex = 1;
  g->Paint();
  // The strip starts 150 pixels in, well past the three short options. The long cell text would
  // reach into it if it were drawn.
  EXPECT_EQ(count(g, TRect{r.Left + 150, r.Top, r.Right - 2, r.Bottom - 2}, vcl::clBlack), 0);

  // The 16-pixel bitmaps of the newer look: selected green, the others not.
  g->ControlLook()->SetControlStyle(TControlStyle::csWinXP);
  radio->CellBoolean = false;
  g->SetRowHeights(1, 60);
  g->Paint();
  const TRect s = g->CellRect(1, 1);
  // An option is as high as its text but at least 16 pixels, the height of the button bitmaps.
  const int h = std::max(g->Canvas()->TextHeight("gh"), 16);
  // The strip of option i, 20 pixels wide so that it takes in the button. With h at 16, option 1
  // runs from 18 to 34 pixels below the cell's top, and all three end at 50, inside the row height
  // of 60.
  auto band = [&](int i) { return TRect{s.Left, s.Top + 2 + i * h, s.Left + 20, s.Top + 2 + (i + 1) * h}; };
  EXPECT_EQ(count(g, band(0), 0x21A121), 0);
  EXPECT_GT(count(g, band(1), 0x21A121), 0);
  EXPECT_EQ(count(g, band(2), 0x21A121), 0);
}

TEST_F(SpecialCells, NodesContractExpandAndIndent) {
  SpecialCellsGrid* g = make();
  g->SetFixedCols(0);
  for (int r = 1; r < 7; ++r) g->SetCellEx(1, r, "r" + std::to_string(r));
  // Nodes live in column 0. CellIndex is the number of rows a node covers, its own included, and 0
  // means all rows up to the next node or the end.
  auto node = [&](int row, int span) {
    TCellGraphic* n = g->CreateCellGraphic(0, row);
    n->CellType = TCellType::ctNode;
    n->CellIndex = span;
  };
  node(1, 3);  // rows 1 to 3
  node(4, 0);  // up to the next node: the end
  EXPECT_TRUE(g->IsNode(1));
  EXPECT_FALSE(g->IsNode(2));
  EXPECT_EQ(g->GetNodeSpan(1), 3);
  EXPECT_EQ(g->GetNodeSpan(2), -1);
  // A row inside a node gives 2, its last row 1, and node rows and rows outside any node 0. Row 3
  // closes the first node and row 6 the open-ended second one.
  const int spanTypes[] = {0, 0, 2, 1, 0, 2, 1};
  for (int r = 0; r < 7; ++r) EXPECT_EQ(g->GetNodeSpanType(r), spanTypes[r]) << r;

  g->Paint();
  EXPECT_TRUE(g->HasNodes());
  EXPECT_EQ(g->NodeIndent(1), 0);
  EXPECT_EQ(g->NodeIndent(2), 16);
  EXPECT_EQ(g->NodeIndent(3), 16);
  EXPECT_EQ(g->NodeIndent(5), 0);  // a span of 0 indents nothing

  // Reads only the rows on display, so the children of a contracted node are missing from the
  // result.
  auto texts = [&] {
    std::vector<std::string> out;
    for (int r = 1; r < g->RowCount(); ++r) out.push_back(g->GetCellEx(1, r));
    return out;
  };
  using Texts = std::vector<std::string>;
  // Rows 2 and 3 leave the display and the node row itself stays. The argument is a row of the
  // full data, which matters once rows above the node are hidden.
  g->ContractNode(1);
  EXPECT_TRUE(g->GetNodeState(1));
  EXPECT_EQ(texts(), (Texts{"r1", "r4", "r5", "r6"}));
  g->ContractNode(1);  // already contracted: nothing
  EXPECT_EQ(texts(), (Texts{"r1", "r4", "r5", "r6"}));
  g->ContractNode(4);  // full-data row 4, displayed as row 2
  EXPECT_EQ(texts(), (Texts{"r1", "r4"}));
  // The second node stays contracted: opening one node does not touch the state of another.
  g->ExpandNode(1);
  EXPECT_FALSE(g->GetNodeState(1));
  EXPECT_EQ(texts(), (Texts{"r1", "r2", "r3", "r4"}));
  g->ExpandNode(4);
  EXPECT_EQ(texts(), (Texts{"r1", "r2", "r3", "r4", "r5", "r6"}));
  // A row without a node is ignored, and the count stays at the header and six rows.
  g->ExpandNode(2);  // not a node
  EXPECT_EQ(g->RowCount(), 7);
}

TEST_F(SpecialCells, NodeBoxesAndTreeLines) {
  SpecialCellsGrid* g = make();
  g->SetFixedCols(0);
  g->SetOptions(g->Options() + vcl::TGridOptions{vcl::TGridOption::goHorzLine});
  g->CellNode()->NodeColor = 0x0000AA;
  g->CellNode()->Color = 0xEEEEEE;
  g->CellNode()->SetShowTree(true);
  TCellGraphic* n = g->CreateCellGraphic(0, 1);
  n->CellType = TCellType::ctNode;
  n->CellIndex = 3;
  g->Paint();
  const TRect nodeCell = g->CellRect(0, 1);
  // The expanded box with its minus sign is the baseline; the contracted one needs more pixels of
  // the same colour.
  const int expanded = count(g, nodeCell, 0x0000AA);
  EXPECT_GT(expanded, 0);
  n->CellBoolean = true;
  g->Paint();
  EXPECT_GT(count(g, nodeCell, 0x0000AA), expanded);  // the plus sign's bar
  n->CellBoolean = false;
  g->Paint();
  // Tree lines in silver, left of the indented child rows.
  const TRect child = g->CellRect(0, 2);
  // The vertical line runs 8 pixels from the left, the middle of the 16-pixel indent.
  EXPECT_EQ(px(g, child.Left + 16 - 8, child.Top + 3), vcl::clSilver);
  // The branch to the child row sits at half its height. Two pixel rows are searched, so rounding
  // of the middle does not matter.
  EXPECT_GT(count(g, TRect{child.Left, child.Top + child.Height() / 2, child.Left + 20, child.Top + child.Height() / 2 + 2}, vcl::clSilver), 5);

  // Leaf marks are the grid's own pictures.
  g->CellNode()->SetNodeType(TCellNodeType::cnLeaf);
  g->Paint();
  EXPECT_GT(count(g, nodeCell, vcl::clBlack), 0);
  // The node colour belongs to the drawn boxes; once a picture replaces the box, none of it may
  // remain.
  EXPECT_EQ(count(g, nodeCell, 0x0000AA), 0);
}

TEST_F(SpecialCells, PictureSizesByStretchMode) {
  struct Case {
    TStretchMode mode;
    int w, h, margin;
    vcl::TSize expected;
  };
  // The cell is 30 by 30. Keeping the ratio, the smaller factor wins: 40x20 takes 30/40, not
  // 30/20, and becomes 30x15. The margin is taken off each side length once, 30 - 4 = 26. The
  // Shrink modes never enlarge, so 10x10 stays as it is.
  const Case cases[] = {
      {TStretchMode::noStretch, 40, 20, 0, {40, 20}},
      {TStretchMode::Stretch, 40, 20, 0, {30, 30}},
      {TStretchMode::Stretch, 40, 20, 4, {26, 26}},
      {TStretchMode::StretchWithAspectRatio, 40, 20, 0, {30, 15}},
      {TStretchMode::StretchWithAspectRatio, 10, 10, 0, {30, 30}},
      {TStretchMode::StretchWithAspectRatio, 0, 20, 0, {30, 20}},  // a side of 0 scales by 1
      {TStretchMode::Shrink, 40, 20, 0, {30, 30}},
      {TStretchMode::Shrink, 10, 10, 0, {10, 10}},
      {TStretchMode::ShrinkWithAspectRatio, 40, 20, 0, {30, 15}},
      {TStretchMode::ShrinkWithAspectRatio, 10, 10, 0, {10, 10}},
  };
  for (const Case& c : cases) {
    TCellGraphic g;
    g.CellType = TCellType::ctPicture;
    // For a picture cell CellAngle holds the stretch mode and CellIndex the margin; neither has
    // its usual sense here.
    g.CellAngle = static_cast<int>(c.mode);
    g.CellIndex = c.margin;
    EXPECT_EQ(TSmartGrid::PictureCellSize(g, c.w, c.h, 30, 30), c.expected)
        << vcl::EnumInfoOf<TStretchMode>().NameOf(static_cast<int>(c.mode)) << " " << c.w << "x" << c.h;
  }
}

TEST_F(SpecialCells, PictureListsPicturesCommentsAndButtons) {
  SpecialCellsGrid* g = make();
  auto* images = new vcl::TImageList(nullptr);
  images->SetWidth(8);
  images->SetHeight(8);
  for (int i = 0; i < 6; ++i) {
    QImage img(8, 8, QImage::Format_RGB32);
    // Only images 2 and 5 have colours of their own, so a wrong index shows as black or as a
    // missing colour.
    img.fill(i == 2 ? qRgb(255, 0, 0) : i == 5 ? qRgb(0, 0, 255) : qRgb(0, 0, 0));
    images->Add(img);
  }
  g->SetGridImages(images);
  g->SetColWidths(1, 100);
  TCellGraphic* list = g->CreateCellGraphic(1, 1);
  list->CellType = TCellType::ctImages;
  auto* indexes = new TIntList(1, 1);
  indexes->Add(2);
  indexes->Add(5);
  indexes->Add(99);  // beyond the list: nothing
  list->CellBitmap = indexes;
  list->CellBoolean = true;
  EXPECT_EQ(g->GetCellImages(1, 1), indexes);
  EXPECT_EQ(g->GetCellImages(2, 1), nullptr);
  // The index 99 draws nothing but still takes its place: three times 8 pixels wide, one image
  // high.
  EXPECT_EQ(g->GetCellGraphicSize(1, 1), (vcl::TSize{24, 8}));

  // A picture drawn at its size, and stretched into the cell.
  vcl::TBitmap picture(6, 4);
  picture.Canvas()->Brush()->SetColor(0x00AA00);
  picture.Canvas()->FillRect(TRect{0, 0, 6, 4});
  TCellGraphic* pic = g->CreateCellGraphic(2, 1);
  pic->CellType = TCellType::ctPicture;
  pic->CellBitmap = &picture;
  g->Paint();
  const TRect r = g->CellRect(1, 1);
  // 64 is 8 times 8: the image appears exactly once, whole and unscaled.
  EXPECT_EQ(count(g, r, 0x0000FF), 64);
  EXPECT_EQ(count(g, r, 0xFF0000), 64);
  EXPECT_LT(firstX(g, r, 0x0000FF), firstX(g, r, 0xFF0000));  // side by side, in order
  // Likewise 6 times 4 for the picture at its own size.
  EXPECT_EQ(count(g, g->CellRect(2, 1), 0x00AA00), 24);
  pic->CellAngle = static_cast<int>(TStretchMode::Stretch);
  g->Paint();
  const TRect p = g->CellRect(2, 1);
  // Stretched, the picture may leave out a few pixels along the edges, at most 4 in each
  // direction.
  EXPECT_GT(count(g, p, 0x00AA00), (p.Width() - 4) * (p.Height() - 4));
  EXPECT_EQ(g->GetCellImageIdx(2, 1), -1);

  // A comment: its text without the last line break, and its mark.
  TCellGraphic* comment = g->CreateCellGraphic(3, 2);
  comment->CellType = TCellType::ctComment;
  comment->CellBitmap = options({"first", "second"});
  std::string text;
  EXPECT_TRUE(g->IsComment(3, 2, text));
  EXPECT_EQ(text, "first\r\nsecond");
  EXPECT_FALSE(g->IsComment(2, 2, text));

  // A button: drawn where ButtonRect says, pushed by PushButton.
  TCellGraphic* button = g->CreateCellGraphic(1, 3);
  button->CellType = TCellType::ctButton;
  button->CellBitmap = options({"Go"});
  // The button's size is packed into one number, the width in the low 16 bits and the height above
  // them: 40 + 16 * 65536 = 1048616.
  button->CellIndex = 40 | (16 << 16);
  button->CellHAlign = TCellHAlign::haRight;
  g->Paint();
  const TRect b = g->ButtonRect(1, 3);
  const TRect cell = g->CellRect(1, 3);
  EXPECT_EQ(b.Width(), 40);
  EXPECT_EQ(b.Height(), 16);
  // The column is 100 wide, so a right-aligned button of 40 starts in its right half.
  EXPECT_GT(b.Left, cell.Left + 40);
  EXPECT_LE(b.Right, cell.Right);
  EXPECT_GT(count(g, b, vcl::clBlack), 0);
  EXPECT_TRUE(g->HasButton(1, 3));
  g->PushButton(1, 3, true);
  // The pushed state is kept in CellBoolean.
  EXPECT_TRUE(button->CellBoolean);
  // The picture is a local variable and is gone before the fixture's destructor frees the grid, so
  // the cell must let go of it first. The image list is detached before its Free() for the same
  // reason.
  pic->CellBitmap = nullptr;
  g->SetGridImages(nullptr);
  images->Free();
}

TEST_F(SpecialCells, ErrorMarkerAndFilterMark) {
  SpecialCellsGrid* g = make();
  g->SetColWidths(1, 150);
  g->SetRowHeights(1, 40);
  g->SetCellEx(1, 1, "abcdefgh");
  g->SetCellEx(2, 1, "abcdefgh");
  // No cell type is set: the error fields alone bring out the marker, next to the cell's ordinary
  // text.
  TCellGraphic* marker = g->CreateCellGraphic(1, 1);
  // The start counts from 0, so 2 and a length of 3 mean the third to fifth characters.
  marker->CellErrFrom = 2;
  marker->CellErrLen = 3;
  g->filterColumn1 = true;
  g->Paint();
  const TRect c = g->CellRect(1, 1);
  const int red = count(g, c, vcl::clRed);
  EXPECT_GT(red, 0);
  EXPECT_EQ(count(g, g->CellRect(2, 1), vcl::clRed), 0);
  // Under "cde": from the end of "ab" on, not under "a".
  const int from = firstX(g, c, vcl::clRed);
  // The text starts one pixel plus the grid's own offset inside the cell.
  const int textLeft = c.Left + 1 + g->XYOffset.X;
  EXPECT_NEAR(from, textLeft + g->Canvas()->TextWidth("ab"), 2);
  // The filter mark at the right of the header cell, only in its column.
  const TRect h = g->CellRect(1, 0);
  EXPECT_GT(count(g, TRect{h.Right - 17, h.Top, h.Right, h.Bottom}, vcl::clBlack), 20);
  // Neither header has a filter, so both must hold the same number of black pixels; a mark in
  // column 2 would add to the first count.
  EXPECT_EQ(count(g, g->CellRect(2, 0), vcl::clBlack), count(g, g->CellRect(3, 0), vcl::clBlack));
}

TEST_F(SpecialCells, TheFocusedCellAgainstTheOtherSelectedCells) {
  auto* form = new vcl::TForm(nullptr);
  form->SetBounds(0, 0, 500, 300);
  SpecialCellsGrid* g = make(form);
  g->SetParent(form);
  g->SetColWidths(1, 80);
  g->SetColWidths(2, 80);
  // Without this option the focused cell is drawn differently from the rest of the selection; the
  // end of the test puts it back and expects no difference.
  g->SetOptions(g->Options() - vcl::TGridOptions{vcl::TGridOption::goDrawFocusSelected});
  g->SetSelectionColor(0x0000C0);
  g->SetSelectionTextColor(0x00FF00);
  for (int c = 1; c <= 2; ++c)
    for (int r = 1; r <= 2; ++r) g->SetCellEx(c, r, "MMMM");
  g->SetSelection(vcl::TGridRect{1, 1, 2, 2});  // current cell (1, 1)
  form->SetActiveControl(g);
  // The checks below rest on real focus, so the test stops here if the form did not pass it on.
  ASSERT_TRUE(g->Focused());
  g->Paint();
  const TRect focused = g->CellRect(1, 1), other = g->CellRect(2, 2);
  // The edges are cut off so that the focus rectangle and the grid lines do not count as text
  // pixels.
  const TRect focusedInside{focused.Left + 2, focused.Top + 2, focused.Right - 3, focused.Bottom - 3};
  // Both filled with the selection colour; the focused one keeps the
  // normal text colour, the other takes the selection's.
  EXPECT_EQ(px(g, focused.Right - 6, focused.Top + 3), 0x0000C0);
  EXPECT_EQ(px(g, other.Right - 6, other.Top + 3), 0x0000C0);
  EXPECT_GT(count(g, focusedInside, vcl::clBlack), 0);
  EXPECT_EQ(count(g, focusedInside, 0x00FF00), 0);
  EXPECT_GT(count(g, other, 0x00FF00), 0);
  EXPECT_EQ(count(g, other, vcl::clBlack), 0);

  // The focus rectangle: only on the focused cell, only while focused.
  QImage withFocus = g->Canvas()->Surface()->copy();
  g->HideFocusRect = true;
  g->Paint();
  // Counts the pixels that differ from the saved picture. withFocus is captured by reference, so
  // the later assignment gives this function a new picture to compare with.
  auto differs = [&](TRect r) {
    int n = 0;
    for (int y = r.Top; y < r.Bottom; ++y)
      for (int x = r.Left; x < r.Right; ++x) n += withFocus.pixel(x, y) != g->Canvas()->Surface()->pixel(x, y);
    return n;
  };
  EXPECT_GT(differs(focused), 10);
  EXPECT_EQ(differs(other), 0);
  form->SetActiveControl(nullptr);
  g->Paint();
  withFocus = g->Canvas()->Surface()->copy();  // unfocused, the rectangle hidden
  g->HideFocusRect = false;
  g->Paint();
  // Without the focus no rectangle is drawn, so allowing it again changes nothing.
  EXPECT_EQ(differs(focused), 0);
  // Without the focus, or drawn selected with it, the current cell reads
  // like the others.
  EXPECT_GT(count(g, focusedInside, 0x00FF00), 0);
  form->SetActiveControl(g);
  g->SetOptions(g->Options() + vcl::TGridOptions{vcl::TGridOption::goDrawFocusSelected});
  g->Paint();
  EXPECT_GT(count(g, focusedInside, 0x00FF00), 0);
  EXPECT_EQ(count(g, focusedInside, vcl::clBlack), 0);
  // The form owns the grid and frees it; make() did not put it on the fixture's list.
  form->Free();
}

TEST_F(SpecialCells, TheFlatFrameOfTheSoftLook) {
  auto* form = new vcl::TForm(nullptr);
  form->SetBounds(0, 0, 500, 300);
  form->SetColor(0x00FFFF);
  SpecialCellsGrid* g = make(form);
  g->SetParent(form);
  g->SetBounds(0, 0, 300, 150);
  struct Case {
    TGridLook look;
    vcl::TBorderStyle border;
    bool framed;
  };
  for (Case c : {Case{TGridLook::glSoft, vcl::TBorderStyle::bsSingle, true},
                 Case{TGridLook::glStandard, vcl::TBorderStyle::bsSingle, false},
                 Case{TGridLook::glSoft, vcl::TBorderStyle::bsNone, false}}) {
    g->SetLook(c.look);
    g->SetBorderStyle(c.border);
    g->Paint();
    // The grid is 300 by 150, so its outermost pixels are 0, 299 and 149, and the second ring lies
    // at 1, 298 and 148.
    const int y = 140, x = 150;  // below the cells, right of the columns
    // The frame has two rings, the form's colour outside and grey inside. Comparing with c.framed
    // also demands that these colours are absent in the unframed cases.
    EXPECT_EQ(px(g, 0, y) == 0x00FFFF, c.framed);
    EXPECT_EQ(px(g, 1, y) == 0x808080, c.framed);
    EXPECT_EQ(px(g, 298, y) == 0x808080, c.framed);
    EXPECT_EQ(px(g, 299, y) == 0x00FFFF, c.framed);
    EXPECT_EQ(px(g, x, 149) == 0x00FFFF, c.framed);
    EXPECT_EQ(px(g, x, 148) == 0x808080, c.framed);
  }
  // Inside an update bracket nothing is drawn, the frame neither.
  g->SetLook(TGridLook::glSoft);
  g->SetBorderStyle(vcl::TBorderStyle::bsSingle);
  // The whole surface gets a colour the grid does not use, so a pixel that keeps it proves that
  // Paint() left it alone.
  g->Canvas()->Brush()->SetColor(0xABCDEF);
  g->Canvas()->FillRect(TRect{0, 0, 300, 150});
  g->BeginUpdate();
  g->Paint();
  EXPECT_EQ(px(g, 1, 140), 0xABCDEF);
  // Once the bracket is closed, the same Paint() call draws the frame again.
  g->EndUpdate();
  g->Paint();
  EXPECT_EQ(px(g, 1, 140), 0x808080);
  form->Free();
}

}  // namespace
