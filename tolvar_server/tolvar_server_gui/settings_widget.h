#pragma once

#include <QWidget>

class MCheckBox;

// The four check boxes of the "general" section; every click is saved at
// once.
class SettingsWidget : public QWidget {
public:
    explicit SettingsWidget(QWidget *parent = nullptr);
    ~SettingsWidget() override;

    // Shows the stored section without saving it.
    void loadConfig();
    void onToggled();

    MCheckBox *startAtSystemStartupCheckBox() const { return m_startAtSystemStartupCheckBox; }
    MCheckBox *startMinimizedCheckBox() const { return m_startMinimizedCheckBox; }
    MCheckBox *closeToTrayCheckBox() const { return m_closeToTrayCheckBox; }
    MCheckBox *showCloseToTrayNotificationCheckBox() const { return m_showCloseToTrayNotificationCheckBox; }

private:
    void updateEnabledStates();

    MCheckBox *m_startAtSystemStartupCheckBox;
    MCheckBox *m_startMinimizedCheckBox;
    MCheckBox *m_closeToTrayCheckBox;
    MCheckBox *m_showCloseToTrayNotificationCheckBox;
};
