#pragma once

#include "vudov_gui/mcombo_box.h"

// The editable listen host: the list holds this machine's IPv4 addresses,
// refreshed each time it opens; typed text never becomes a list item.
class ListenHostComboBox : public MComboBox {
public:
    explicit ListenHostComboBox(QWidget *parent = nullptr);
    ~ListenHostComboBox() override;

    // Keeps the edit text and emits no signal (a refresh is no edit).
    void refreshHosts();
    void showPopup() override;
};
