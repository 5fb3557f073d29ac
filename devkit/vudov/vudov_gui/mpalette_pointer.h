#pragma once

#include <QObject>

class MPalette;

// Attaches a palette to its parent's subtree (see MPalette::of). The
// palette is not owned and must outlive the pointer.
class MPalettePointer : public QObject {
    Q_OBJECT

public:
    MPalettePointer(MPalette *palette, QObject *parent);

    MPalette *palette() const { return m_palette; }

private:
    MPalette *m_palette;
};
