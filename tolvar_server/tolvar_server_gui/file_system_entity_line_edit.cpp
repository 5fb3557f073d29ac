/*
 * Puts a browse action at the right end of a path field. The button made by createWidget triggers
 * the action, the action calls browse, and the dialog's choice comes back through setText, so
 * listeners to textChanged hear of it.
 */
#include "tolvar_server_gui/file_system_entity_line_edit.h"

#include "vudov_gui/glyphs.h"
#include "vudov_gui/mbutton.h"
#include "vudov_gui/mbutton_style.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QTimer>

FileSystemEntityLineEdit::FileSystemEntityLineEdit(EntityType entityType, QWidget *parent)
    : MLineEdit(parent)
    , m_entityType(entityType)
{
    auto *action = new OpenFileDialogAction(this);
    addAction(action, QLineEdit::TrailingPosition);
    connect(action, &QAction::triggered, this, &FileSystemEntityLineEdit::browse);
}

FileSystemEntityLineEdit::~FileSystemEntityLineEdit() = default;

void FileSystemEntityLineEdit::browse()
{
    auto *dialog = new QFileDialog(this, QString(), QString(), QString());
    // Qt's own dialog, the same on every desktop; it may not create, delete
    // or rename anything.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setOption(QFileDialog::ReadOnly);
    const bool directory = m_entityType == EntityType::Directory;
    if (directory) {
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setOption(QFileDialog::ShowDirsOnly);
    } else {
        dialog->setFileMode(QFileDialog::ExistingFile);
    }
    dialog->setViewMode(QFileDialog::Detail);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setLabelText(QFileDialog::Accept, QStringLiteral("Select"));
    dialog->setLabelText(QFileDialog::FileName, directory ? QStringLiteral("Directory:") : QStringLiteral("File:"));
    // The dialog opens in the folder that holds the current entry, for directories too: /srv/data
    // opens /srv, where data can be picked. An empty field or a path that does not exist falls
    // back to the program's own folder.
    QString startFolder = QCoreApplication::applicationDirPath();
    const QFileInfo current(text());
    if (!text().isEmpty() && current.exists())
        startFolder = current.absolutePath();
    dialog->setDirectory(startFolder);
    // The dialog deletes itself on closing, so each call makes a new one and the field keeps no
    // pointer to it.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QFileDialog::fileSelected, this, &QLineEdit::setText);
    // The dialog runs from the event loop, after browse has returned.
    QTimer::singleShot(0, dialog, &QDialog::exec);
}

OpenFileDialogAction::OpenFileDialogAction(QObject *parent)
    : QWidgetAction(parent)
{
}

OpenFileDialogAction::~OpenFileDialogAction() = default;

QWidget *OpenFileDialogAction::createWidget(QWidget *parent)
{
    auto *button = new MButton(parent);
    button->setButtonStyle(MButtonStyleLight::global());
    button->setSvgIcon(Glyphs::browseFiles());
    // A click leaves the focus in the path field and so does not end its editing.
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::PointingHandCursor);
    connect(button, &QAbstractButton::clicked, this, &QAction::trigger);
    return button;
}

// Deletes the button at once, where the base class would hide it and use deleteLater.
void OpenFileDialogAction::deleteWidget(QWidget *widget)
{
    delete widget;
}
