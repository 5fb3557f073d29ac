/*
 * Stores the palette and takes the object name MPalette::of searches for.
 */
#include "vudov_gui/mpalette_pointer.h"

MPalettePointer::MPalettePointer(MPalette *palette, QObject *parent)
    : QObject(parent)
    , m_palette(palette)
{
    setObjectName(QStringLiteral("MPalettePointer"));
}
