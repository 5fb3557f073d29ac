/*
 * Offers the machine's IPv4 addresses in an editable combo box, listing them at construction and
 * again before each popup.
 */
#include "tolvar_server_gui/listen_host_combo_box.h"

#include <QAbstractSocket>
#include <QHostAddress>
#include <QNetworkInterface>
#include <QSignalBlocker>

ListenHostComboBox::ListenHostComboBox(QWidget *parent)
    : MComboBox(parent)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    refreshHosts();
}

ListenHostComboBox::~ListenHostComboBox() = default;

void ListenHostComboBox::refreshHosts()
{
    const QSignalBlocker blocker(this);
    // clear empties the edit text, and the first address added becomes the current item and fills
    // it, so the typed text is put aside and restored last.
    const QString text = currentText();
    clear();
    const QList<QHostAddress> addresses = QNetworkInterface::allAddresses();
    for (const QHostAddress &address : addresses) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol)
            addItem(address.toString());
    }
    setEditText(text);
}

void ListenHostComboBox::showPopup()
{
    refreshHosts();
    MComboBox::showPopup();
}
