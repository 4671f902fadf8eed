// The window as it is designed: the controls' places, captions, hints and tab
// order, the frame, the font, the list and the label.
#include <QFontDatabase>
#include <QFontInfo>
#include <QHelpEvent>
#include <QScreen>
#include <QScrollBar>
#include <QToolTip>

#include "tests/ui/qt/window_fixture.h"
#include "ui/layout.h"

namespace tarvok::ui::testing {
namespace {

// The designed layout, which the window is built from.
std::vector<const layout::Control*> Buttons() {
  std::vector<const layout::Control*> buttons;
  for (const layout::Control& c : layout::kControls)
    if (c.kind == layout::Control::Kind::kButton) buttons.push_back(&c);
  return buttons;
}

QRect GeometryOf(const layout::Control& c) {
  return {c.left, c.top, c.width, c.height};
}
QRect GeometryOf(const char* name) {
  return GeometryOf(*layout::Find(name));
}
QPoint PlaceOf(const char* name) {
  return GeometryOf(name).topLeft();
}
const QSize kClientSize(layout::kClientWidth, layout::kClientHeight);

class LayoutTest : public ScriptedWindowTest {};

TEST_F(LayoutTest, EveryButtonHasItsPlaceCaptionAndHint) {
  MakeWindow();
  for (const layout::Control* c : Buttons()) {
    SCOPED_TRACE(c->name);
    auto* button = Control<QPushButton>(c->name);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->geometry(), GeometryOf(*c));
    EXPECT_EQ(button->text(), c->caption);
    EXPECT_EQ(button->toolTip(), c->hint);
    EXPECT_FALSE(button->isDefault());
    EXPECT_FALSE(button->autoDefault());
  }
}

TEST_F(LayoutTest, ListAndLabelHaveTheirPlacesAndNoHint) {
  MakeWindow();
  QListWidget* list = List();
  EXPECT_EQ(list->geometry(), GeometryOf("ListBox1"));
  EXPECT_TRUE(list->toolTip().isEmpty());
  EXPECT_EQ(list->count(), 0);
  auto* label = Control<QLabel>("Label1");
  EXPECT_EQ(label->pos(), PlaceOf("Label1"));
  EXPECT_EQ(label->height(), GeometryOf("Label1").height());
  EXPECT_EQ(label->text(), "Count: 0");
  EXPECT_TRUE(label->toolTip().isEmpty());
  EXPECT_EQ(label->focusPolicy(), Qt::NoFocus);
}

TEST_F(LayoutTest, HintShowsOverAButtonAndNotOverTheList) {
  MakeWindow();
  QWidget* viewport = List()->viewport();
  const QPoint middle = viewport->rect().center();
  QHelpEvent over_list(QEvent::ToolTip, middle, viewport->mapToGlobal(middle));
  QApplication::sendEvent(viewport, &over_list);
  EXPECT_TRUE(QToolTip::text().isEmpty());

  auto* button = Control<QPushButton>("Button1");
  const QPoint inside = button->rect().center();
  QHelpEvent over_button(QEvent::ToolTip, inside, button->mapToGlobal(inside));
  QApplication::sendEvent(button, &over_button);
  EXPECT_EQ(QToolTip::text(), "Unpack all files from *.tvk.");
}

// A line too long for the list shows the end of its name, with an ellipsis
// in the middle, and its whole text when the pointer rests on it; a line
// that fits shows no tooltip.
TEST_F(LayoutTest, ALongLineShowsItsEndAndItsWholeTextAsATooltip) {
  MainWindow& window = MakeWindow();
  const std::string long_name = "/home/me/" + std::string(120, 'a') + "/holiday photo 2026.jpg";
  window.AppendLine("short.txt");
  window.AppendLine(long_name);
  QListWidget* list = List();
  QApplication::processEvents();
  const auto tooltip_over = [&](int row) {
    const QPoint at = list->visualItemRect(list->item(row)).center();
    QHelpEvent help(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
    QApplication::sendEvent(list->viewport(), &help);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
  };
  EXPECT_TRUE(tooltip_over(0).isEmpty());
  EXPECT_EQ(tooltip_over(1), QString::fromStdString(long_name));

  // Each line is as wide as the list, so that the list shortens a long one
  // to fit, in its middle, instead of cutting it at the right edge.
  const QRect viewport = list->viewport()->rect();
  EXPECT_EQ(list->visualItemRect(list->item(1)).width(), viewport.width());
  EXPECT_EQ(list->textElideMode(), Qt::ElideMiddle);
}

TEST_F(LayoutTest, TheTitleNamesTheShownPackedFile) {
  fs::create_directories(root_ / "src");
  WriteFile(root_ / "src/a.txt", "alpha\n");
  const fs::path photos = MakePacked(root_ / "src/photos.tvk", {root_ / "src/a.txt"});
  const fs::path trip = MakePacked(root_ / "src/TRIP.TVK", {root_ / "src/a.txt"});
  const QString dash = QString(" ") + QChar(0x2014) + " ";

  MainWindow& window = MakeWindow({photos.string()});
  EXPECT_EQ(window.windowTitle(), "photos.tvk" + dash + "Tarvok");
  const struct {
    const char* what;
    std::function<void()> act;
    QString title;
  } steps[] = {
      {"Open of another packed file",
       [&] {
         script_->file_answers = {Q(trip)};
         Click("bt_open");
       },
       "TRIP.TVK" + dash + "Tarvok"},
      {"Open of an ordinary file",
       [&] {
         script_->file_answers = {Q(root_ / "src/a.txt")};
         Click("bt_open");
       },
       "Tarvok"},
      {"Open of a packed file again",
       [&] {
         script_->file_answers = {Q(photos)};
         Click("bt_open");
       },
       "photos.tvk" + dash + "Tarvok"},
      {"Clear", [&] { Click("Button2"); }, "Tarvok"},
  };
  for (const auto& step : steps) {
    step.act();
    EXPECT_EQ(window.windowTitle(), step.title) << step.what;
  }
  EXPECT_TRUE(script_->errors.empty());
}

TEST_F(LayoutTest, TabMovesTheFocusInTheDesignedOrder) {
  MainWindow& window = MakeWindow();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  Control("bt_open")->setFocus(Qt::TabFocusReason);
  std::vector<QString> expected;
  for (const layout::Control& c : layout::kControls)
    if (c.tab_stop) expected.push_back(c.name);
  expected.push_back(expected.front());  // and round again
  std::vector<QString> visited;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    visited.push_back(QApplication::focusWidget()->objectName());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  }
  EXPECT_EQ(visited, expected);
}

TEST_F(LayoutTest, WindowIsFixedAt469By300AtItsPlace) {
  MainWindow& window = MakeWindow();
  EXPECT_EQ(window.objectName(), "frm_main");
  EXPECT_EQ(window.windowTitle(), layout::kCaption);
  EXPECT_EQ(QApplication::applicationDisplayName(), "Tarvok");
  EXPECT_EQ(window.size(), kClientSize);
  EXPECT_EQ(window.pos(), QPoint(layout::kWindowLeft, layout::kWindowTop));
  // Not resizable by dragging its frame.
  EXPECT_EQ(window.minimumSize(), kClientSize);
  EXPECT_EQ(window.maximumSize(), kClientSize);
  const Qt::WindowFlags flags = window.windowFlags();
  EXPECT_TRUE(flags.testFlag(Qt::WindowMinimizeButtonHint));
  // A fixed frame offers no maximize button, which could only do nothing.
  EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
  EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
  EXPECT_FALSE(QApplication::windowIcon().isNull());
}

// Maximised, the window fills the screen, and every control keeps its place
// and size at the top-left of the client area.
TEST_F(LayoutTest, MaximisingFillsTheScreenAndLeavesEveryControlWhereItWas) {
  MainWindow& window = MakeWindow();
  const QRect screen = window.screen()->availableGeometry();
  window.showMaximized();
  // The platform resizes the window in its own time.
  ASSERT_TRUE(QTest::qWaitFor([&] {
    return window.width() > kClientSize.width() && window.height() > kClientSize.height();
  })) << "the platform did not maximise the window";
  EXPECT_TRUE(window.isMaximized());
  EXPECT_EQ(window.frameGeometry(), screen);
  for (const layout::Control& c : layout::kControls) {
    if (c.kind == layout::Control::Kind::kLabel)
      EXPECT_EQ(Control(c.name)->pos(), PlaceOf(c.name)) << c.name;
    else
      EXPECT_EQ(Control(c.name)->geometry(), GeometryOf(c)) << c.name;
  }
}

// The box around the pixels of the widget's picture that are nearer its text
// colour than its background: its text as painted. Coloured pixels, such as a
// focus frame's, are no text.
QRect InkOf(QWidget* widget, QPalette::ColorRole text_role) {
  const QImage picture = widget->grab().toImage();
  EXPECT_EQ(picture.devicePixelRatio(), 1.0);
  const int text = qGray(widget->palette().color(text_role).rgb());
  const int ground = qGray(widget->palette().color(widget->backgroundRole()).rgb());
  const int limit = text + (ground - text) / 2;
  QRect ink;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x)
      if (const QColor pixel = picture.pixelColor(x, y);
          qGray(pixel.rgb()) < limit && pixel.hsvSaturation() < 64)
        ink |= QRect(x, y, 1, 1);
  return ink;
}

// The font the user gets: Tahoma, or the system's sans-serif where Tahoma is
// missing, regular and 11 pixels high, in every control; and each caption is
// painted in it whole, not cut off by its control.
TEST_F(LayoutTest, TextIsTahomaOrTheSansSerifStandInAt11PixelsAndFits) {
  MakeWindow();
  const QString family = QFontDatabase::hasFamily("Tahoma")
                             ? QString("Tahoma")
                             : QFontInfo(QFont("sans-serif")).family();
  for (const char* name : {"bt_open", "bt_create", "bt_cut", "ListBox1", "Button1", "Button2",
                           "Button3", "Button4", "Label1"}) {
    const QFontInfo used(Control(name)->font());
    EXPECT_EQ(used.family().toStdString(), family.toStdString()) << name;
    EXPECT_EQ(used.pixelSize(), 11) << name;
    EXPECT_EQ(used.weight(), QFont::Normal) << name;
    EXPECT_FALSE(used.italic()) << name;
  }
  struct Painted {
    QWidget* control;
    QString text;
    QPalette::ColorRole role;
  };
  std::vector<Painted> painted;
  for (const layout::Control* c : Buttons())
    painted.push_back({Control(c->name), c->caption, QPalette::ButtonText});
  painted.push_back({Control("Label1"), LabelText(), QPalette::WindowText});
  for (const Painted& p : painted) {
    SCOPED_TRACE(p.control->objectName().toStdString());
    const QRect ink = InkOf(p.control, p.role);
    const QRect text = p.control->fontMetrics().tightBoundingRect(p.text);
    // As wide as the whole text; its edges may be too faint to count.
    EXPECT_GE(ink.width(), text.width() - 3);
    EXPECT_LE(ink.width(), text.width() + 1);
    // The glyphs of an 11-pixel font, descenders included.
    EXPECT_GE(ink.height(), 7);
    EXPECT_LE(ink.height(), 11);
  }
}

TEST_F(LayoutTest, LabelGrowsToTheRightOfItsLeftEdge) {
  MainWindow& window = MakeWindow();
  auto* label = Control<QLabel>("Label1");
  const int short_width = label->width();
  EXPECT_GE(short_width, label->fontMetrics().horizontalAdvance("Count: 0"));
  window.SetLabelCaption("Count: 1234567890");
  EXPECT_EQ(label->text(), "Count: 1234567890");
  EXPECT_EQ(label->pos(), PlaceOf("Label1"));
  EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance("Count: 1234567890"));
  EXPECT_GT(label->width(), short_width);
}

TEST_F(LayoutTest, ListTakesOneUnsortedSelectionOf13PixelLinesScrollingOnlyVertically) {
  MainWindow& window = MakeWindow();
  QListWidget* list = List();
  EXPECT_EQ(list->selectionMode(), QAbstractItemView::SingleSelection);
  EXPECT_FALSE(list->isSortingEnabled());
  for (const char* line : {"zulu", "alpha", "mike", "alpha"}) window.AppendLine(line);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"zulu", "alpha", "mike", "alpha"}));
  for (int row = 0; row < 4; ++row) {
    const QRect rect = list->visualItemRect(list->item(row));
    EXPECT_EQ(rect.height(), layout::kLineHeight) << row;
    EXPECT_EQ(rect.top(), list->visualItemRect(list->item(0)).top() + layout::kLineHeight * row)
        << row;
  }
  EXPECT_FALSE(list->verticalScrollBar()->isVisible());

  ClickLine(1);
  ClickLine(3);
  EXPECT_EQ(window.SelectedIndex(), 3);
  EXPECT_EQ(list->selectedItems().size(), 1);

  // More lines than fit, and one far wider than the list.
  window.AppendLine(std::string(400, 'w'));
  for (int i = 0; i < 30; ++i) window.AppendLine("line " + std::to_string(i));
  QApplication::processEvents();
  EXPECT_TRUE(list->verticalScrollBar()->isVisible());
  EXPECT_FALSE(list->horizontalScrollBar()->isVisible());
}

TEST_F(LayoutTest, LinesKeepTheirBytesAndShowThemDecodedAsUtf8) {
  MainWindow& window = MakeWindow();
  const std::string valid = "/tmp/caf\xc3\xa9.txt";
  window.AppendLine(valid);
  EXPECT_EQ(window.Line(0), valid);
  EXPECT_EQ(List()->item(0)->text(), QString::fromUtf8("/tmp/caf\xc3\xa9.txt"));
}

// A line that is no valid text, or holds characters that would act (a line
// break, ESC, a C1 control, a bidi override), shows every such byte escaped,
// all on one line, and keeps its bytes.
TEST_F(LayoutTest, LinesShowBytesThatWouldActEscaped) {
  struct Case {
    std::string bytes;
    QString shown;
  };
  const std::vector<Case> cases = {
      {std::string("/tmp/bad\xff\xfe", 10) + ".bin", "/tmp/bad\\xFF\\xFE.bin"},
      {"two\nlines\r", "two\\x0Alines\\x0D"},
      {"\x1b[31mred", "\\x1B[31mred"},
      {"\xc2\x9bK", "\\xC2\\x9BK"},
      {"invoice\xe2\x80\xaegpj.exe", "invoice\\xE2\\x80\\xAEgpj.exe"},
      {"para\xe2\x80\xa9graph", "para\\xE2\\x80\\xA9graph"},
      {std::string("nul\0end", 7), "nul\\x00end"},
  };
  MainWindow& window = MakeWindow();
  for (const Case& c : cases) window.AppendLine(c.bytes);
  ASSERT_EQ(window.LineCount(), static_cast<int>(cases.size()));
  for (int i = 0; i < window.LineCount(); ++i) {
    const Case& c = cases[static_cast<std::size_t>(i)];
    EXPECT_EQ(window.Line(i), c.bytes) << i;
    const QString text = List()->item(i)->text();
    EXPECT_EQ(text, c.shown) << i;
    for (const QChar ch : text)
      EXPECT_TRUE(ch.isPrint()) << i << ": U+" << std::hex << static_cast<unsigned>(ch.unicode());
  }
}

// A look at the window with a packed file shown, saved for anyone to see.
TEST_F(LayoutTest, SavesAPictureOfTheWindow) {
  for (const char* name : {"holiday.jpg", "notes.txt", "report.pdf", "budget.ods"})
    WriteFile(name, std::string("sample ") + name);
  MakePacked("trip.tvk", {"holiday.jpg", "notes.txt", "report.pdf", "budget.ods"});
  MainWindow& window = MakeWindow({(root_ / "trip.tvk").string()});
  ClickLine(1);
  const QImage picture = window.grab().toImage();
  EXPECT_EQ(picture.size(), kClientSize * window.devicePixelRatio());
  ASSERT_TRUE(picture.save(TARVOK_SCREENSHOT_PATH));
  EXPECT_TRUE(fs::file_size(TARVOK_SCREENSHOT_PATH) > 0);
  EXPECT_EQ(LabelText(), "Count: 4");
}

}  // namespace
}  // namespace tarvok::ui::testing
