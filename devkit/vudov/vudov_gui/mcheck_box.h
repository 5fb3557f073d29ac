#pragma once

#include <QMargins>
#include <QPointer>
#include <QWidget>

class MCheckBoxesGroup;

namespace mcheck_box_impl {
class AbstractSwitchFigure;
}

// The kit's check box: a painted indicator (one of five looks) beside an
// elided label, the whole surface clickable. A radio-mode box without group
// is never unchecked by itself; checking it unchecks its radio siblings.
class MCheckBox : public QWidget {
    Q_OBJECT

public:
    enum Mode { CheckBox = 0, RadioButton = 1, ToggleSwitch = 2, RotarySwitch = 3, UpDownSwitch = 4 };
    Q_ENUM(Mode)

    // A null text gives no label; an empty one an empty label.
    MCheckBox(Mode mode, const QString &text, QWidget *parent);
    MCheckBox(const QString &text, QWidget *parent);

    Mode mode() const { return m_mode; }
    bool isChecked() const;
    // The figure's change, then toggled; used by the group.
    void setCheckedAndNotify(bool isChecked, bool isAnimationEnabled);
    // The group that owns the checked state; none by default.
    void setGroup(MCheckBoxesGroup *group) { m_group = group; }

    mcheck_box_impl::AbstractSwitchFigure *figure() const { return m_figure; }
    QWidget *label() const { return m_label; }

signals:
    void toggled(bool isChecked);

public slots:
    void setText(QString text);
    void setChecked(bool isChecked);
    void toggle();
    void setMode(Mode mode);

protected slots:
    virtual void onClicked();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void createFigure();
    void createLabel(const QString &text);
    void layOut();
    void checkAsRadioButton(bool isChecked, bool isAnimationEnabled);

    Mode m_mode;
    mcheck_box_impl::AbstractSwitchFigure *m_figure = nullptr;
    QWidget *m_label = nullptr;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignVCenter;
    QPointer<MCheckBoxesGroup> m_group;
    QMargins m_margins;
};

// Owns the checked state of its members; exclusive: at most one checked,
// and a checked member cannot be unchecked by itself.
class MCheckBoxesGroup : public QObject {
    Q_OBJECT

public:
    explicit MCheckBoxesGroup(bool isExclusive, QObject *parent = nullptr);

    // Makes the box defer to this group.
    void addCheckBox(MCheckBox *checkBox);
    bool isExclusive() const { return m_isExclusive; }

    void onCheckBoxClicked(MCheckBox *checkBox);
    void setChecked(MCheckBox *checkBox, bool isChecked, bool isAnimationEnabled);

signals:
    void checkBoxClicked(MCheckBox *checkBox);
    void checkBoxToggled(MCheckBox *checkBox, bool isChecked);

private:
    void uncheckOthers(MCheckBox *checkBox, bool isAnimationEnabled);

    QList<MCheckBox *> m_checkBoxes;
    bool m_isExclusive;
};
