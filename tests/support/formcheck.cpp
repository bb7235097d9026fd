#include "tests/support/formcheck.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>
#include <QTextDocument>
#include <cmath>

namespace testsupport {

namespace {

QString describe(const QWidget* w, const QString& text, const QSize& needs, const QSize& has) {
  return QStringLiteral("%1 (%2) \"%3\": braucht %4 x %5, hat %6 x %7")
      .arg(w->objectName(), QString::fromLatin1(w->metaObject()->className()), text)
      .arg(needs.width())
      .arg(needs.height())
      .arg(has.width())
      .arg(has.height());
}

// The text as a control with mnemonics draws it: "&&" is one "&", a single
// "&" only marks the letter after it.
QString withoutMnemonics(const QString& text) {
  QString shown;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == QLatin1Char('&') && i + 1 < text.size()) ++i;
    shown += text[i];
  }
  return shown;
}

// How wide a text is laid out: its widest line's advance, to the nearest
// pixel (what reaches less than half a pixel beyond is no visible cut).
int textWidth(const QFont& font, const QString& text) {
  const QFontMetricsF metrics(font);
  qreal widest = 0;
  for (const QString& line : QString(text).remove(QLatin1Char('\r')).split(QLatin1Char('\n')))
    widest = qMax(widest, metrics.horizontalAdvance(line));
  return int(std::lround(widest));
}

bool isRichLabel(const QLabel* label) {
  return label->textFormat() == Qt::RichText ||
         (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
}

// A label draws its text into its contents less its margin (and indent).
void checkLabel(const QLabel* label, QStringList& faults) {
  const QString text = label->text();
  if (text.isEmpty()) return;
  QRect room = label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(), -label->margin());
  if (label->indent() > 0) room.adjust(label->indent(), 0, 0, 0);
  QSize needs;
  if (isRichLabel(label)) {
    QTextDocument doc;
    doc.setDefaultFont(label->font());
    doc.setDocumentMargin(0);
    doc.setHtml(text);
    if (label->wordWrap()) doc.setTextWidth(room.width());
    needs = QSize(int(std::ceil(doc.idealWidth())), int(std::ceil(doc.size().height())));
  } else {
    // With a buddy the mnemonic is drawn underlined, without one the text
    // as it stands.
    int flags = int(label->alignment());
    if (label->wordWrap()) flags |= Qt::TextWordWrap;
    if (label->buddy()) flags |= Qt::TextShowMnemonic;
    needs = label->fontMetrics().boundingRect(room, flags, text).size();
    if (!label->wordWrap()) needs.setWidth(textWidth(label->font(), label->buddy() ? withoutMnemonics(text) : text));
  }
  if (needs.width() > room.width() || needs.height() > room.height())
    faults << describe(label, text, needs, room.size());
}

// A button's text goes into the contents rectangle its style leaves inside
// the frame, beside the icon when it has one; what does not fit is clipped.
void checkButton(const QAbstractButton* button, QStyle::SubElement contents, QStringList& faults) {
  const QString text = button->text();
  if (text.isEmpty()) return;
  QStyleOptionButton option;
  option.initFrom(button);
  option.text = text;
  option.icon = button->icon();
  option.iconSize = button->iconSize();
  if (const auto* push = qobject_cast<const QPushButton*>(button)) {
    if (push->autoDefault()) option.features |= QStyleOptionButton::AutoDefaultButton;
    if (push->isDefault()) option.features |= QStyleOptionButton::DefaultButton;
    if (push->isFlat()) option.features |= QStyleOptionButton::Flat;
  }
  QRect room = button->style()->subElementRect(contents, &option, button);
  if (!option.icon.isNull() && contents == QStyle::SE_PushButtonContents)
    room.setWidth(room.width() - option.iconSize.width() - 4);
  const QSize needs(textWidth(button->font(), withoutMnemonics(text)), button->fontMetrics().height());
  if (needs.width() > room.width() || needs.height() > room.height())
    faults << describe(button, text, needs, room.size());
}

// A group box draws its title in the label rectangle of its style, which
// must lie within the box.
void checkGroupBox(const QGroupBox* box, QStringList& faults) {
  const QString title = box->title();
  if (title.isEmpty()) return;
  QStyleOptionGroupBox option;
  option.initFrom(box);
  option.text = title;
  option.lineWidth = 1;
  option.midLineWidth = 0;
  option.textAlignment = box->alignment();
  option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
  if (box->isCheckable()) option.subControls |= QStyle::SC_GroupBoxCheckBox;
  if (box->isFlat()) option.features |= QStyleOptionFrame::Flat;
  const QRect label = box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box);
  if (!box->rect().contains(label))
    faults << describe(box, title, box->fontMetrics().size(Qt::TextShowMnemonic, title),
                       QSize(box->width() - (label.left() - box->rect().left()), label.height()));
}

} // namespace

QStringList rawMnemonics(const QWidget* form) {
  QStringList faults;
  for (const QLabel* label : form->findChildren<QLabel*>()) {
    if (label->buddy() || isRichLabel(label) || !label->text().contains(QLatin1Char('&'))) continue;
    faults << label->objectName() + QStringLiteral(" \"") + label->text() + QStringLiteral("\" hat keinen Buddy");
  }
  return faults;
}

QStringList cutTexts(const QWidget* form) {
  QStringList faults;
  for (const QWidget* w : form->findChildren<QWidget*>()) {
    if (const auto* label = qobject_cast<const QLabel*>(w)) checkLabel(label, faults);
    else if (const auto* push = qobject_cast<const QPushButton*>(w)) checkButton(push, QStyle::SE_PushButtonContents, faults);
    else if (const auto* check = qobject_cast<const QCheckBox*>(w)) checkButton(check, QStyle::SE_CheckBoxContents, faults);
    else if (const auto* radio = qobject_cast<const QRadioButton*>(w)) checkButton(radio, QStyle::SE_RadioButtonContents, faults);
    else if (const auto* box = qobject_cast<const QGroupBox*>(w)) checkGroupBox(box, faults);
  }
  return faults;
}

QStringList controlsOnFrames(const QWidget* form) {
  // Where a control shows, in its parent: a combo box's rectangle holds its
  // dropped-down list; closed it is a line high.
  const auto shown = [](const QWidget* w) {
    QRect at = w->geometry();
    if (qobject_cast<const QComboBox*>(w)) at.setHeight(w->sizeHint().height());
    return at;
  };
  QStringList faults;
  for (const QGroupBox* box : form->findChildren<QGroupBox*>()) {
    if (box->title().isEmpty() || box->isFlat() || box->isCheckable() || !box->parentWidget()) continue;
    QStyleOptionGroupBox option;
    option.initFrom(box);
    option.text = box->title();
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    // Inside the frame, in the coordinates of the box's parent.
    const QRect inner =
        box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxContents, box)
            .translated(box->pos());
    // The box's own controls, and those of its parent that stand in it.
    QList<std::pair<const QWidget*, QRect>> members;
    for (const QWidget* w : box->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      members.append({w, shown(w).translated(box->pos())});
    for (const QWidget* w : box->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      if (w != box && !qobject_cast<const QGroupBox*>(w) && box->geometry().contains(shown(w).center()))
        members.append({w, shown(w)});
    for (const auto& [w, at] : members)
      if (!w->isWindow() && !inner.contains(at))
        faults << QStringLiteral("%1 in %2 \"%3\": liegt bei %4,%5 %6 x %7, innen ist %8,%9 %10 x %11")
                      .arg(w->objectName(), box->objectName(), box->title())
                      .arg(at.x()).arg(at.y()).arg(at.width()).arg(at.height())
                      .arg(inner.x()).arg(inner.y()).arg(inner.width()).arg(inner.height());
  }
  return faults;
}

} // namespace testsupport
