/*
 * Builds a switch from a painted figure and an optional label, and decides which requests may
 * change its state. The checked state lives in the figure. A mouse click arrives at onClicked and
 * is animated; the Space key and setChecked take the unanimated path. Both paths defer to the
 * group if there is one, then to the radio rule, and end in setCheckedAndNotify, which emits
 * toggled.
 */
#include "vudov_gui/mcheck_box.h"

#include "vudov_core/object_util.h"
#include "vudov_gui/dpi.h"
#include "vudov_gui/impl/mcheck_box_impl.h"
#include "vudov_gui/mlabel.h"
#include "vudov_gui/mouse_click_watcher.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

using namespace mcheck_box_impl;

MCheckBox::MCheckBox(Mode mode, const QString &text, QWidget *parent)
    : QWidget(parent)
    , m_mode(mode)
{
    setFocusPolicy(Qt::TabFocus);
    createFigure();
    if (!text.isNull()) {
        createLabel(text);
        layOut();
    }
    auto *watcher = new MouseClickWatcher(this);
    watcher->setHighlightEnabled(true);
    connect(watcher, &MouseClickWatcher::leftButtonClicked, this, [this] { onClicked(); });
    m_margins = Dpi(this).scaledMargins(2);
    // Needed even when a label has already caused a layout above, because m_margins was still zero
    // then.
    layOut();
}

MCheckBox::MCheckBox(const QString &text, QWidget *parent)
    : MCheckBox(CheckBox, text, parent)
{
}

bool MCheckBox::isChecked() const
{
    return m_figure->isChecked();
}

// Does not compare with the current state, so callers must filter out requests that change
// nothing, or toggled is emitted for them as well. The figure is set before the signal goes out.
void MCheckBox::setCheckedAndNotify(bool isChecked, bool isAnimationEnabled)
{
    m_figure->setChecked(isChecked, isAnimationEnabled);
    emit toggled(isChecked);
}

void MCheckBox::createFigure()
{
    // Carries the state over to the new figure when the mode changes; on the first call there is
    // no figure and the box starts unchecked.
    const bool checked = m_figure && m_figure->isChecked();
    delete m_figure;
    switch (m_mode) {
    case RadioButton:
        m_figure = new RadioButtonFigure(this);
        break;
    case ToggleSwitch:
        m_figure = new ToggleSwitchFigure(this);
        break;
    case RotarySwitch:
        m_figure = new RotarySwitchFigure(this);
        break;
    case UpDownSwitch:
        m_figure = new UpDownSwitchFigure(this);
        break;
    default:
        m_figure = new CheckBoxFigure(this);
        break;
    }
    // Set directly on the figure, so swapping the look emits no toggled.
    m_figure->setChecked(checked, false);
}

void MCheckBox::createLabel(const QString &text)
{
    auto *label = new MLabel(text, this);
    label->setElided(true);
    m_label = label;
}

void MCheckBox::layOut()
{
    // A widget does not accept a second layout while it has one, so the old one goes first.
    // Deleting it leaves the figure and label alive.
    delete layout();
    auto *box = new QHBoxLayout(this);
    // The extra pixel on each side leaves room for the focus frame, which paintEvent draws just
    // inside m_margins.
    box->setContentsMargins(m_margins + QMargins(1, 1, 1, 1));
    box->setSpacing(Dpi(this).scaled(10));
    const Qt::Alignment labelAlignment = (m_alignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter;
    const Qt::Alignment figureAlignment = m_alignment & Qt::AlignVertical_Mask;
    // These two modes put the label first; its stretch of 1 pushes the figure to the right edge.
    if (m_mode == ToggleSwitch || m_mode == UpDownSwitch) {
        if (m_label)
            box->addWidget(m_label, 1, labelAlignment);
        box->addWidget(m_figure, 0, figureAlignment | Qt::AlignRight);
    } else {
        box->setAlignment(Qt::AlignLeft);
        box->addWidget(m_figure, 0, figureAlignment | Qt::AlignLeft);
        if (m_label)
            box->addWidget(m_label, 1, labelAlignment);
    }
}

void MCheckBox::setText(QString text)
{
    if (!m_label) {
        createLabel(text);
        layOut();
        // A child created after its parent is visible stays hidden until it is shown explicitly.
        m_label->show();
        return;
    }
    // m_label is held as a plain QWidget, so the text is set by name: as a property first, then
    // through an invokable setText if that returns false.
    if (!ObjectUtil::writeProperty(m_label, "text", text))
        QMetaObject::invokeMethod(m_label, "setText", Q_ARG(QString, text));
}

void MCheckBox::setMode(Mode mode)
{
    if (mode == m_mode)
        return;
    m_mode = mode;
    createFigure();
    layOut();
    m_figure->show();
}

void MCheckBox::setChecked(bool isChecked)
{
    if (m_group) {
        m_group->setChecked(this, isChecked, false);
        return;
    }
    if (isChecked == this->isChecked())
        return;
    if (m_mode == RadioButton) {
        checkAsRadioButton(isChecked, false);
        return;
    }
    setCheckedAndNotify(isChecked, false);
}

// Has no effect on a checked radio button or a checked member of an exclusive group, since
// setChecked refuses to uncheck those.
void MCheckBox::toggle()
{
    setChecked(!isChecked());
}

void MCheckBox::onClicked()
{
    if (m_group) {
        m_group->onCheckBoxClicked(this);
        return;
    }
    if (m_mode == RadioButton) {
        checkAsRadioButton(!isChecked(), true);
        return;
    }
    setCheckedAndNotify(!isChecked(), true);
}

void MCheckBox::checkAsRadioButton(bool isChecked, bool isAnimationEnabled)
{
    // Only a change from unchecked to checked gets through, so clicking a checked radio button
    // does nothing.
    if (!isChecked || isChecked == this->isChecked())
        return;
    // This box is checked before its siblings are cleared, so a slot on toggled can briefly see
    // two checked.
    setCheckedAndNotify(true, isAnimationEnabled);
    if (!parent())
        return;
    const QList<MCheckBox *> siblings = parent()->findChildren<MCheckBox *>(QString(), Qt::FindDirectChildrenOnly);
    for (MCheckBox *sibling : siblings) {
        if (sibling != this && !sibling->m_group && sibling->m_mode == RadioButton && sibling->isChecked())
            sibling->setCheckedAndNotify(false, isAnimationEnabled);
    }
}

void MCheckBox::keyPressEvent(QKeyEvent *event)
{
    if (event->key() != Qt::Key_Space) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Repeats are accepted but ignored, so holding Space toggles once.
    if (!event->isAutoRepeat())
        toggle();
    event->accept();
}

void MCheckBox::paintEvent(QPaintEvent *)
{
    if (QApplication::focusWidget() != this)
        return;
    QStylePainter painter(this);
    QStyleOptionFocusRect option;
    option.initFrom(this);
    option.rect = rect().marginsRemoved(m_margins);
    painter.drawPrimitive(QStyle::PE_FrameFocusRect, option);
}

MCheckBoxesGroup::MCheckBoxesGroup(bool isExclusive, QObject *parent)
    : QObject(parent)
    , m_isExclusive(isExclusive)
{
}

void MCheckBoxesGroup::addCheckBox(MCheckBox *checkBox)
{
    if (m_checkBoxes.contains(checkBox))
        return;
    m_checkBoxes.append(checkBox);
    checkBox->setGroup(this);
    // The pointer is only compared, never dereferenced, because the box is already being destroyed
    // when this runs.
    connect(checkBox, &QObject::destroyed, this, [this, checkBox] { m_checkBoxes.removeAll(checkBox); });
}

void MCheckBoxesGroup::onCheckBoxClicked(MCheckBox *checkBox)
{
    // Emitted before any change, so slots see the old state, and also for clicks that the
    // exclusive rule then ignores.
    emit checkBoxClicked(checkBox);
    if (m_isExclusive && checkBox->isChecked())
        return;
    checkBox->setCheckedAndNotify(!checkBox->isChecked(), true);
    if (m_isExclusive)
        uncheckOthers(checkBox, true);
}

void MCheckBoxesGroup::setChecked(MCheckBox *checkBox, bool isChecked, bool isAnimationEnabled)
{
    if (isChecked == checkBox->isChecked() || (m_isExclusive && !isChecked))
        return;
    checkBox->setCheckedAndNotify(isChecked, isAnimationEnabled);
    if (m_isExclusive)
        uncheckOthers(checkBox, isAnimationEnabled);
}

void MCheckBoxesGroup::uncheckOthers(MCheckBox *checkBox, bool isAnimationEnabled)
{
    // Loops over a copy, so a slot on toggled that adds a box to the group does not disturb the
    // iteration.
    const QList<MCheckBox *> members = m_checkBoxes;
    for (MCheckBox *member : members)
        if (member != checkBox && member->isChecked())
            member->setCheckedAndNotify(false, isAnimationEnabled);
}
