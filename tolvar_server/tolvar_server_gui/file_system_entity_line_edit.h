#pragma once

#include "vudov_gui/mline_edit.h"

#include <QWidgetAction>

// A path field with a browse button inside its right end; the button opens
// Qt's own file dialog near the current path and writes the choice back.
class FileSystemEntityLineEdit : public MLineEdit {
public:
    enum class EntityType {
        File = 0,
        Directory = 1,
    };

    FileSystemEntityLineEdit(EntityType entityType, QWidget *parent = nullptr);
    ~FileSystemEntityLineEdit() override;

    void browse();

private:
    EntityType m_entityType;
};

// The action behind the browse button: it makes the button the line edit
// shows.
class OpenFileDialogAction : public QWidgetAction {
public:
    explicit OpenFileDialogAction(QObject *parent);
    ~OpenFileDialogAction() override;

protected:
    QWidget *createWidget(QWidget *parent) override;
    void deleteWidget(QWidget *widget) override;
};
