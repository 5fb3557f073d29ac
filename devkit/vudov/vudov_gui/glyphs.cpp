/*
 * Serves named SVG icons from a compiled-in resource, each loaded by its accessor's first call and
 * held in a local static.
 */
#include "vudov_gui/glyphs.h"

// Resources of a static library are registered by name, outside any namespace.
static void registerVudovGlyphs()
{
    Q_INIT_RESOURCE(vudov_glyphs);
}

// The one name gives both the method and the file, so arrowDown reads arrowDown.svg. A new glyph
// needs its declaration, a line below and a matching file.
#define VUDOV_GLYPH(name) \
    const SvgIcon &Glyphs::name() \
    { \
        static const SvgIcon icon = load(QStringLiteral(#name)); \
        return icon; \
    }

VUDOV_GLYPH(arrowDown)
VUDOV_GLYPH(arrowLeft)
VUDOV_GLYPH(arrowRight)
VUDOV_GLYPH(arrowUp)
VUDOV_GLYPH(broom)
VUDOV_GLYPH(browseFiles)
VUDOV_GLYPH(information)
VUDOV_GLYPH(paperClip)
VUDOV_GLYPH(quit)
VUDOV_GLYPH(saveFile)
VUDOV_GLYPH(settings)
VUDOV_GLYPH(windowClose)
VUDOV_GLYPH(windowUndock)

#undef VUDOV_GLYPH

SvgIcon Glyphs::load(const QString &name)
{
    // The static makes registration run once, before the first file is read.
    static const bool registered = [] {
        registerVudovGlyphs();
        return true;
    }();
    Q_UNUSED(registered)
    return SvgIcon::fromFile(resourceFolder() + name + QStringLiteral(".svg"));
}

QString Glyphs::resourceFolder()
{
    return QStringLiteral(":/vudov_glyphs_impl/");
}
