#pragma once

#include <QObject>

class UserEngine;

// The one way in which the server reads and changes its domain data.
class Engine : public QObject {
public:
    explicit Engine(QObject *parent = nullptr)
        : QObject(parent)
    {
    }
    ~Engine() override = default;

    // Owned by the engine and alive as long as it is; never null.
    virtual UserEngine *userEngine() = 0;
};
