#pragma once

#include <QLineEdit>

// The kit's single-line field: the line-edit font followed by the emoji
// font, and input hints for sensitive, literal input.
class MLineEdit : public QLineEdit {
    Q_OBJECT

public:
    explicit MLineEdit(QWidget *parent = nullptr);
};
