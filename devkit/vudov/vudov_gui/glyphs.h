#pragma once

#include "vudov_gui/svg_icon.h"

#include <QString>

// The named glyphs the program uses, loaded on first use and kept. All are
// drawn on a 16 × 16 view box in grey tones, so they can be tinted.
class Glyphs {
public:
    static const SvgIcon &arrowDown();
    static const SvgIcon &arrowLeft();
    static const SvgIcon &arrowRight();
    static const SvgIcon &arrowUp();
    static const SvgIcon &broom();
    static const SvgIcon &browseFiles();
    static const SvgIcon &information();
    static const SvgIcon &paperClip();
    static const SvgIcon &quit();
    static const SvgIcon &saveFile();
    static const SvgIcon &settings();
    static const SvgIcon &windowClose();
    static const SvgIcon &windowUndock();

    // Any glyph of the set by its name; registers the glyph resource on its
    // first call.
    static SvgIcon load(const QString &name);
    // ":/vudov_glyphs_impl/"
    static QString resourceFolder();
};
