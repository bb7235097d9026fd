/*
 * Exercises the dialog layer on real widgets: calling methods and opening windows by name, radio
 * groups, dialog units, placement, the group box style and links in text. The classes at the top
 * are targets for dispatch and leave traces in `calls` or in counters, which the tests read
 * afterwards. A MessageBoxRecorder catches the boxes a dispatch may show, so their number and text
 * can be checked. The layout tests set "dlu" rectangles as properties, run applyDialogUnits() and
 * then compare the geometry. The classes use Q_OBJECT in a source file, so the moc output has to
 * be included at the end.
 */
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStyleOption>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <stdexcept>

#include "platform/ui/dialogstyle.h"
#include "platform/ui/dialogunits.h"
#include "platform/ui/dispatch.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/placement.h"
#include "platform/ui/radiogroup.h"
#include "platform/ui/syslink.h"

namespace {

class Owner : public QWidget {
  Q_OBJECT
public:
  QStringList calls;
  Q_INVOKABLE void DateiProjektExplorer() { calls << "explorer"; }
  Q_INVOKABLE int addiere(int a, int b) { return a + b; }
  // Answers an invalid QVariant with a word of its own, so that a lost NIL cannot pass for an
  // empty string.
  Q_INVOKABLE QString echo(const QVariant& v) { return v.isValid() ? v.toString() : QStringLiteral("NIL"); }
  Q_INVOKABLE void PB_OK() { calls << "ok"; }
public slots:
  void ausis() { calls << "ausis"; }
};

// A window that declares its base's menu method anew; the base also has a
// property named like a menu event, which an event must never read.
class BaseWindow : public QWidget {
  Q_OBJECT
  Q_PROPERTY(QString TITEL READ titel)
public:
  QStringList calls;
  QString titel() const {
    ++titelReads;
    return QStringLiteral("Titel");
  }
  // Mutable because the getter is const; a count above zero would show that an event had read the
  // property.
  mutable int titelReads = 0;
  Q_INVOKABLE void SPEICHERN() { calls << "base"; }
};

class DerivedWindow : public BaseWindow {
  Q_OBJECT
public:
  // Not virtual, so the meta-object lists it beside the base's method of the same name; the entry
  // in `calls` tells which of the two the search picked.
  Q_INVOKABLE void SPEICHERN() { calls << "derived"; }
  Q_INVOKABLE void KAPUTT() { throw std::runtime_error("kaputt"); }
};

class WDLGTESTFENSTER : public QWidget {
  Q_OBJECT
public:
  // The dispatcher creates the window and the test gets no pointer to it, so the constructor
  // leaves its traces in static members. With the owner as its parent, the window is deleted along
  // with it.
  explicit WDLGTESTFENSTER(QWidget* owner) : QWidget(owner, Qt::Window) { ++created; lastOwner = owner; }
  static inline int created = 0;
  static inline QWidget* lastOwner = nullptr;
};
CIVITECT_WINDOW_CLASS(WDLGTESTFENSTER);

} // namespace

TEST(Dispatch, MethodsAreFoundAndCalledWithoutCase) {
  Owner owner;
  EXPECT_TRUE(ui::hasMethod(&owner, "DATEIPROJEKTEXPLORER"));
  EXPECT_TRUE(ui::hasMethod(&owner, "Ausis")); // a slot counts too
  EXPECT_FALSE(ui::hasMethod(&owner, "deleteLater")); // QObject's own are not reachable
  // The number of arguments is part of the match: addiere takes two, so asking for it with one
  // finds nothing.
  EXPECT_FALSE(ui::hasMethod(&owner, "addiere", 1));

  QVariant result;
  // The text "40" is converted to the int parameter, giving 40 + 2 = 42.
  ASSERT_TRUE(ui::invokeMethod(&owner, "ADDIERE", {QStringLiteral("40"), 2}, &result));
  EXPECT_EQ(result.toInt(), 42);
  ASSERT_TRUE(ui::invokeMethod(&owner, "Echo", {QVariant()}, &result));
  EXPECT_EQ(result.toString(), "NIL"); // a QVariant parameter keeps NIL
  // "vierzig" does not convert to an int, so the call is refused instead of running with 0.
  EXPECT_FALSE(ui::invokeMethod(&owner, "addiere", {QStringLiteral("vierzig"), 2}));
  EXPECT_FALSE(ui::invokeMethod(&owner, "fehlt"));
}

TEST(Dispatch, EventRunsMethodElseOpensWindowClassElseSaysSo) {
  Owner owner;
  ui::MessageBoxRecorder boxes;
  EXPECT_EQ(ui::dispatchEvent(&owner, "dateiprojektexplorer"), ui::DispatchResult::Method);
  EXPECT_EQ(owner.calls, QStringList{"explorer"});

  // The counter is static and outlives a test run in the same process, so it starts again from
  // zero here.
  WDLGTESTFENSTER::created = 0;
  EXPECT_EQ(ui::dispatchEvent(&owner, "WdlgTestFenster"), ui::DispatchResult::WindowClass);
  EXPECT_EQ(WDLGTESTFENSTER::created, 1);
  EXPECT_EQ(WDLGTESTFENSTER::lastOwner, &owner);
  // Neither a method that ran nor a window that opened may show a box, so the single box counted
  // below belongs to the unknown name.
  EXPECT_TRUE(boxes.boxes().isEmpty());

  EXPECT_EQ(ui::dispatchEvent(&owner, "EXTRASFLBIL"), ui::DispatchResult::NotFound);
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_TRUE(boxes.texts().first().contains("EXTRASFLBIL"));
}

TEST(Dispatch, EventRunsTheMostDerivedMethodAndNeverAProperty) {
  DerivedWindow window;
  ui::MessageBoxRecorder boxes;
  // Blanks around the name and its case do not matter: " Speichern " reaches SPEICHERN.
  EXPECT_EQ(ui::dispatchEvent(&window, " Speichern "), ui::DispatchResult::Method);
  EXPECT_EQ(window.calls, QStringList{"derived"});

  // One property is declared by the base window and two come from QWidget; each must end as an
  // unknown event, which makes the three boxes counted below.
  for (const char* property : {"TITEL", "enabled", "windowTitle"})
    EXPECT_EQ(ui::dispatchEvent(&window, property), ui::DispatchResult::NotFound) << property;
  EXPECT_EQ(window.titelReads, 0);
  EXPECT_EQ(boxes.boxes().size(), 3);
  EXPECT_FALSE(ui::hasMethod(&window, "TITEL"));
}

TEST(Dispatch, ExceptionOfAMethodLeavesThroughTheCaller) {
  // The application's handler sees it; the event is not taken for missing.
  DerivedWindow window;
  ui::MessageBoxRecorder boxes;
  EXPECT_THROW(ui::dispatchEvent(&window, "kaputt"), std::runtime_error);
  EXPECT_TRUE(boxes.boxes().isEmpty());
}

TEST(Dispatch, PushButtonRunsTheMethodOfItsName) {
  Owner owner;
  auto* ok = new QPushButton("OK", &owner);
  ok->setObjectName("pb_ok");
  auto* other = new QPushButton("Andere", &owner);
  other->setObjectName("PBOHNEMETHODE");
  ui::connectButtonsByName(&owner, &owner);
  ui::connectButtonsByName(&owner, &owner); // twice connects once
  owner.show();
  QTest::mouseClick(ok, Qt::LeftButton);
  QTest::mouseClick(other, Qt::LeftButton);
  // A single "ok" proves two things: the second connect added no further call, and the button
  // without a matching method did nothing.
  EXPECT_EQ(owner.calls, QStringList{"ok"});
}

TEST(RadioGroup, AddressedByValue) {
  ui::RadioGroup group("Art");
  auto* layout = new QVBoxLayout(&group);
  QList<QRadioButton*> buttons;
  for (const char* v : {"FL", "HA", "KO"}) {
    auto* b = new QRadioButton(v, &group);
    b->setProperty("value", v);
    layout->addWidget(b);
    buttons << b;
  }
  group.show();
  // Listens before the first setValue(), so a signal sent by merely setting a value would be
  // counted too.
  QSignalSpy chosen(&group, &ui::RadioGroup::valueSelected);

  // The blanks are dropped before comparing, and value() gives the bare "HA" back.
  group.setValue(" HA ");
  EXPECT_TRUE(buttons[1]->isChecked());
  EXPECT_EQ(group.value(), "HA");
  // no button has these, however they are spelled: none is pressed
  for (const char* other : {"RS", "ha", "Ha", "fl"}) {
    // HA is still pressed when the first of these arrives, so "RS" also shows that an unknown
    // value releases the pressed button. "ha" and "Ha" show that case counts here, unlike in
    // method names.
    group.setValue(other);
    for (auto* b : buttons) EXPECT_FALSE(b->isChecked()) << other;
    EXPECT_EQ(group.value(), "") << other;
  }
  group.setValue("");
  EXPECT_EQ(group.value(), "");
  EXPECT_EQ(chosen.count(), 0); // setting is not choosing

  // Clicks near the left edge, on the indicator: the layout may stretch the button far beyond its
  // short text, and a radio button does not react in the empty part, where the default centre
  // could lie.
  QTest::mouseClick(buttons[2], Qt::LeftButton, {}, QPoint(5, buttons[2]->height() / 2));
  ASSERT_EQ(chosen.count(), 1);
  EXPECT_EQ(chosen.first().first().toString(), "KO");
  EXPECT_EQ(group.value(), "KO");
}

TEST(DialogUnits, FollowTheFontMetrics) {
  QFont small("DejaVu Sans", 8), large("DejaVu Sans", 16);
  const QRect a = ui::dialogUnitsToPixels({8, 4, 246, 12}, small);
  const QRect b = ui::dialogUnitsToPixels({8, 4, 246, 12}, large);
  EXPECT_GT(a.width(), 246); // a dialog unit is more than a pixel wide at 8 points
  // The points double, but glyph widths are rounded at each size, so only more than one and a half
  // times the width is asked for.
  EXPECT_GT(b.width(), a.width() * 3 / 2);
  EXPECT_GT(b.height(), a.height());

  QWidget form;
  form.setProperty("dlu", QRect(0, 0, 261, 62));
  auto* edit = new QLineEdit(&form);
  edit->setProperty("dlu", QRect(8, 22, 246, 12));
  ui::applyDialogUnits(&form);
  EXPECT_EQ(edit->geometry(), ui::dialogUnitsToPixels({8, 22, 246, 12}, edit->font()));
  EXPECT_EQ(form.size(), ui::dialogUnitsToPixels({0, 0, 261, 62}, form.font()).size());
}

// Four dialog units are one average character: a box made for 52 of them
// holds the 52 letters, at every size, and one a line high holds a line.
TEST(DialogUnits, ABoxHoldsTheTextItWasMadeFor) {
  const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  for (int points : {7, 8, 9, 10, 11, 12, 14}) {
    const QFont font(QStringLiteral("DejaVu Sans"), points);
    // 4 * 52 = 208 units across for 52 characters, and 8 units down for one line.
    const QRect box = ui::dialogUnitsToPixels({0, 0, 4 * 52, 8}, font);
    const QFontMetrics metrics(font);
    // Lets the box be one pixel narrower than the letters, which leaves room for rounding.
    EXPECT_GE(box.width() + 1, metrics.horizontalAdvance(letters)) << points << " pt";
    EXPECT_GE(box.height(), metrics.height()) << points << " pt";
  }
}

// As in a Windows dialog every control is placed through the dialog's
// font, also one that draws in a font of its own, and controls that meet
// in dialog units meet on the screen.
TEST(DialogUnits, PlaceEveryControlThroughTheFormsFont) {
  QWidget form;
  form.setProperty("dlu", QRect(0, 0, 276, 193));
  auto* title = new QLabel(QStringLiteral("Projektname"), &form);
  title->setProperty("dlu", QRect(8, 3, 226, 44));
  // A larger font than the form's: if the label were placed through it, its rectangle would come
  // out different from the one expected below.
  title->setFont(QFont(QStringLiteral("DejaVu Sans"), 14, QFont::Bold, true));
  auto* back = new QPushButton(QStringLiteral("< &Zurück"), &form);
  back->setProperty("dlu", QRect(161, 175, 53, 12));
  auto* next = new QPushButton(QStringLiteral("&Weiter >"), &form);
  next->setProperty("dlu", QRect(214, 175, 53, 12));
  ui::applyDialogUnits(&form);
  EXPECT_EQ(title->geometry(), ui::dialogUnitsToPixels({8, 3, 226, 44}, form.font()));
  // In units the first button ends at 161 + 53 = 214, where the next begins. QRect::right() is the
  // last pixel inside, hence the + 1. Rounding position and width separately could leave a gap or
  // an overlap here.
  EXPECT_EQ(back->geometry().right() + 1, next->geometry().left());
}

// A window of its own opens centred over its owner's window (a control of
// that window counts as the window), and stays on the owner's screen.
TEST(Placement, CentresOverTheOwnersWindowWithinItsScreen) {
  QWidget owner;
  owner.setGeometry(100, 80, 400, 300);
  auto* control = new QLineEdit(&owner);
  const QRect screen = owner.screen()->availableGeometry();
  struct Case {
    QRect ownerGeometry;
    QSize size;
    QPoint topLeft;
  };
  // First case: 100 + (400 - 200) / 2 = 200 and 80 + (300 - 100) / 2 = 180. Second, a window
  // larger than its owner: 100 - 100 = 0 and 80 - 50 = 30. Third, an owner in the bottom right
  // corner: centring would push the window 100 pixels past the right edge and 50 past the bottom,
  // so it is moved back until it ends with the screen.
  const Case cases[] = {
      {{100, 80, 400, 300}, {200, 100}, {200, 180}},
      {{100, 80, 400, 300}, {600, 400}, {0, 30}},
      {{screen.right() - 99, screen.bottom() - 99, 100, 100}, {300, 200},
       {screen.right() + 1 - 300, screen.bottom() + 1 - 200}},
  };
  for (const Case& c : cases) {
    owner.setGeometry(c.ownerGeometry);
    QWidget window;
    window.resize(c.size);
    ui::centreOver(&window, control);
    EXPECT_EQ(window.pos(), c.topLeft) << c.ownerGeometry.x() << "," << c.ownerGeometry.y();
  }
}

// Group boxes as the Windows dialog drew them: the frame's top line through
// the middle of the title, so that a control the form places 9 dialog units
// below the group's top stands inside the frame, not on its line.
TEST(DialogStyle, GroupFrameRunsThroughTheMiddleOfItsTitle) {
  // Declared before the form so that it is destroyed after it: setStyle() does not take ownership,
  // and the group uses the style until its end.
  ui::DialogStyle style;
  QWidget form;
  form.setProperty("dlu", QRect(0, 0, 100, 90));
  auto* group = new QGroupBox(QStringLiteral("&Ansicht"), &form);
  group->setStyle(&style);
  group->setProperty("dlu", QRect(4, 4, 70, 76));
  auto* first = new QRadioButton(QStringLiteral("&Große Symbole"), group);
  first->setProperty("dlu", QRect(2, 9, 64, 11));
  ui::applyDialogUnits(&form);

  QStyleOptionGroupBox option;
  // initFrom() takes over only what all widgets share, such as rectangle, font metrics and state.
  // The title and the wanted parts must be added by hand, or the style would lay out a group
  // without a title.
  option.initFrom(group);
  option.text = group->title();
  option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
  const QRect frame = style.subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxFrame, group);
  const QRect title = style.subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, group);
  const QRect inner = style.subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxContents, group);
  // Halving a height can round, so the line may miss the title's middle by one pixel.
  EXPECT_LE(std::abs(title.center().y() - frame.top()), 1) << "the title sits on the line";
  EXPECT_GT(title.left(), frame.left()) << "a little in from the corner";
  EXPECT_TRUE(group->rect().contains(title));
  // The button is a child of the group, so its geometry is already in the group's coordinates,
  // like the rectangles from the style.
  EXPECT_TRUE(inner.contains(first->geometry())) << "the first control stands inside the frame";
  EXPECT_LT(frame.top(), first->geometry().top());
}

struct StripCase {
  const char* in;
  const char* out;
};
class StripLink : public testing::TestWithParam<StripCase> {};
TEST_P(StripLink, UnwrapsTheFirstLink) {
  EXPECT_EQ(ui::_SYSLINK_::STRIPLINK(QString::fromUtf8(GetParam().in)), QString::fromUtf8(GetParam().out));
}
// Tags match in either case and with whatever attributes they carry. Without an end tag everything
// from the link on is dropped, leaving "vorher "; a second link keeps its markup.
INSTANTIATE_TEST_SUITE_P(
    Cases, StripLink,
    testing::Values(StripCase{"Siehe <a href=\"http://x.de\">Homepage</a> bitte", "Siehe Homepage bitte"},
                    StripCase{"<A ID=\"eins\">Klick</A>!", "Klick!"},
                    StripCase{"vorher <a href=\"x\">ohne Ende", "vorher "},
                    StripCase{"<a href=\"1\">A</a> und <a href=\"2\">B</a>", "A und <a href=\"2\">B</a>"},
                    StripCase{"kein Link", "kein Link"}),
    [](const testing::TestParamInfo<StripCase>& info) { return "Case" + std::to_string(info.index); });

TEST(SysLink, ClickCarriesIdAndAddressAndEmptyAddressOpensNothing) {
  QStringList opened;
  // Takes the place of the real opener, so no browser starts. It refers to the local list, so the
  // previous opener has to be back before the test ends.
  auto previous = ui::setUrlOpener([&](const QString& a) { opened << a; return true; });
  ui::_SYSLINK_ link(nullptr, "Mehr unter <a id=\"web\" href=\"https://civitect.example\">Civitect</a>.");
  QSignalSpy spy(&link, &ui::_SYSLINK_::linkClicked);
  link.show();
  link.setFocus();
  // Return activates the focused link, so the test need not know where the word is drawn.
  QTest::keyClick(&link, Qt::Key_Return);
  ASSERT_EQ(spy.count(), 1);
  const auto event = spy.first().first().value<ui::LINKCLICKEVENT>();
  EXPECT_EQ(event.ID, "web");
  EXPECT_EQ(event.HYPERLINK, "https://civitect.example");
  EXPECT_TRUE(ui::LINKCLICK(&link, event));
  EXPECT_FALSE(ui::LINKCLICK(&link, ui::LINKCLICKEVENT{"leer", ""}));
  // One entry after a key press and two LINKCLICK() calls: the press only sends the signal, the
  // first call opens the address, and the one with the empty address returns false without
  // reaching the opener.
  EXPECT_EQ(opened, QStringList{"https://civitect.example"});
  ui::setUrlOpener(previous);
}

#include "dispatch_test.moc"
